#include "process/color.h"

#include "common/vector_width.h"

namespace rawvane {
namespace {

// Response of each of the four mosaic colours (rows, = channels) to red, green and blue.
constexpr double filter_response[4][3] = {
    {0.11, 0.86, 0.08},
    {0.50, 0.29, 0.51},
    {0.11, 0.92, 0.75},
    {0.81, 0.98, 0.08},
};

// The three colours other than `left_out`, in increasing order.
void other_colors(int left_out, int (&colors)[3]) {
    int k = 0;
    for (int color = 0; color < 4; ++color) {
        if (color != left_out) colors[k++] = color;
    }
}

// Gauss-Jordan on [A | I] without row exchanges: the responses of this table have no
// zero pivot, and the fixed order of operations keeps the matrix bit-for-bit stable.
void invert_in_place(double (&work)[3][6]) {
    for (int j = 0; j < 3; ++j) {
        const double pivot = work[j][j];
        for (double& element : work[j]) element /= pivot;
        for (int m = 0; m < 3; ++m) {
            if (m == j) continue;
            const double factor = work[m][j];
            for (int e = 0; e < 6; ++e) work[m][e] -= work[j][e] * factor;
        }
    }
}

}  // namespace

void compute_cmyg_matrix(camera_info& camera) {
    for (auto& row : camera.cmyg_matrix) {
        for (double& element : row) element = 0;
    }
    // Each three-colour subset gives its own inverse; their sum uses all four channels.
    for (int left_out = 0; left_out < 4; ++left_out) {
        int colors[3];
        other_colors(left_out, colors);
        double work[3][6] = {};
        for (int k = 0; k < 3; ++k) {
            for (int o = 0; o < 3; ++o) work[k][o] = filter_response[colors[k]][o];
            work[k][3 + k] = 1;
        }
        invert_in_place(work);
        for (int o = 0; o < 3; ++o) {
            for (int k = 0; k < 3; ++k) camera.cmyg_matrix[o][colors[k]] += work[o][3 + k];
        }
    }
    for (int o = 0; o < 3; ++o) {
        for (double& element : camera.cmyg_matrix[o]) element *= camera.color_mul[o];
    }
}

rgb_converter::rgb_converter(const camera_info& camera, bool wide_vectors)
    : three_colors_(camera.color_count == 3), wide_(wide_vectors), clip_(camera.clip_max) {
    for (int c = 0; c < 3; ++c) {
        color_mul_[c] = camera.color_mul[c];
        for (int k = 0; k < 4; ++k) matrix_[c][k] = camera.cmyg_matrix[c][k];
    }
}

// The colour-count test taken out of the loops, and the parameters copied out of the
// converter into values no output can overwrite, so that the loops work on several
// pixels at once.
void rgb_converter::convert_loops(const rgb_converter& to_rgb, const pixel* pixels, int count, rgb_span& out) {
    double* __restrict r = out.r;
    double* __restrict g = out.g;
    double* __restrict b = out.b;
    if (to_rgb.three_colors_) {
        const double clip = to_rgb.clip_;
        const double mul[3] = {to_rgb.color_mul_[0], to_rgb.color_mul_[1], to_rgb.color_mul_[2]};
        for (int i = 0; i < count; ++i) {
            r[i] = scaled(pixels[i][0], mul[0], clip);
            g[i] = scaled(pixels[i][1], mul[1], clip);
            b[i] = scaled(pixels[i][2], mul[2], clip);
        }
    } else {
        double matrix[3][4];
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 4; ++k) matrix[row][k] = to_rgb.matrix_[row][k];
        for (int i = 0; i < count; ++i) {
            r[i] = mixed(pixels[i], matrix[0]);
            g[i] = mixed(pixels[i], matrix[1]);
            b[i] = mixed(pixels[i], matrix[2]);
        }
    }
    double* __restrict magnitude_sq = out.magnitude_sq;
    for (int i = 0; i < count; ++i) magnitude_sq[i] = rgb_converter::magnitude_sq(r[i], g[i], b[i]);
}

void rgb_converter::convert(const pixel* pixels, int count, rgb_span& out) const {
    out.count = count;
    run_vector_loop<convert_loops>(wide_, *this, pixels, count, out);
}

void pixel_to_rgb(const camera_info& camera, rgb_value& out, const std::uint16_t channels[4]) {
    rgb_converter(camera, false)(out, channels);
}

}  // namespace rawvane
