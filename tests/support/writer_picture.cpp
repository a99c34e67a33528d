/*
 * Gives output writers a small picture of known samples and reads back what they wrote. A
 * writer_picture lends its job a bordered buffer that set and fill paint, write_to_memory runs a
 * writer on that job and returns the bytes, and read_psd or read_png turns such bytes into
 * interleaved 16-bit RGB, or nothing when the format differs. The picture has to live until the
 * writer is done, because its destructor takes the image away from the job.
 */
#include "support/writer_picture.h"

#include <sys/wait.h>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/cli.h"

namespace rawvane::testing {

namespace {

// Added on each side, so a 10 by 6 picture makes the camera 18 by 14.
constexpr int border = 4;

// Does no bounds check: callers establish the size first. More than four bytes would push the
// first ones out of the value.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Data that ends before the expected bytes do counts as a mismatch.
bool holds(const std::vector<std::uint8_t>& bytes, std::size_t at,
           std::initializer_list<std::uint8_t> expected) {
    for (std::uint8_t byte : expected) {
        if (at >= bytes.size() || bytes[at++] != byte) return false;
    }
    return true;
}

}  // namespace

writer_picture::writer_picture(conversion& job, int width, int height) : job_(job) {
    camera_info& camera = job.camera;
    camera.width = width + 2 * border;
    camera.height = height + 2 * border;
    camera.color_count = 3;
    camera.color_mul[0] = camera.color_mul[1] = camera.color_mul[2] = 1.0;
    // Far above any 16-bit sample.
    camera.clip_max = 1 << 30;
    const std::size_t count =
        static_cast<std::size_t>(camera.width) * static_cast<std::size_t>(camera.height);
    buffer_.reset(new pixel[count]);
    // The fill below blackens only the inside, so the border stays at 65535 and a writer that
    // reads past the picture's edge picks up white.
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) buffer_[i][c] = 65535;
    }
    job.image = buffer_.get();
    fill(0, 0, 0);
}

// Clears the job's pointer before the buffer is freed with its member. The camera fields stay as
// the constructor set them, and the job has to outlive this object.
writer_picture::~writer_picture() { job_.image = nullptr; }

// Coordinates count from the picture's corner, inside the border.
void writer_picture::set(int x, int y, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    pixel& p = job_.row(y + border)[x + border];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 0;
}

void writer_picture::fill(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    for (int y = 0; y < job_.camera.height - 2 * border; ++y) {
        for (int x = 0; x < job_.camera.width - 2 * border; ++x) set(x, y, r, g, b);
    }
}

std::vector<std::uint8_t> write_to_memory(const conversion& job,
                                          const std::function<status(const conversion&, std::FILE*)>& writer) {
    std::FILE* stream = std::tmpfile();
    if (!stream) throw std::runtime_error("tmpfile failed");
    const status written = writer(job, stream);
    if (!written.is_ok()) throw std::runtime_error("the writer failed");
    std::fflush(stream);
    // The size is the stream position, so a writer has to finish at the end of its output.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(stream)));
    std::rewind(stream);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
    std::fclose(stream);
    bytes.resize(got);
    return bytes;
}

command_result run_command(const std::string& command) {
    command_result result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, got);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1. Its error output is not captured.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::array<std::uint16_t, 3> decoded_picture::at(int x, int y) const {
    // Three samples to a pixel: in a picture 10 wide, (2, 1) starts at (10 + 2) * 3 = 36.
    const std::size_t first =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {samples[first], samples[first + 1], samples[first + 2]};
}

std::optional<decoded_picture> read_psd(const std::vector<std::uint8_t>& file) {
    // Signature, version 1, reserved; 3 channels; then rows and columns.
    if (!holds(file, 0, {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3})) return std::nullopt;
    // 16 bits, RGB, empty colour mode data, resources and layers, raw data.
    if (!holds(file, 22, {0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) return std::nullopt;
    decoded_picture picture;
    // PSD stores the height before the width.
    picture.height = static_cast<int>(big_endian(file, 14, 4));
    picture.width = static_cast<int>(big_endian(file, 18, 4));
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // The samples start at 22 + 18 = 40 and take six bytes a pixel. Asking for the exact size
    // rejects cut or padded files and keeps the reads below within bounds.
    if (file.size() != 40 + 6 * count) return std::nullopt;
    picture.samples.resize(3 * count);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        for (std::size_t i = 0; i < count; ++i) {
            // The file holds one whole plane after another, and this interleaves them: with 100
            // pixels, the first green sample is at byte 240 and goes to index 1.
            picture.samples[3 * i + plane] =
                static_cast<std::uint16_t>(big_endian(file, 40 + 2 * (plane * count + i), 2));
        }
    }
    return picture;
}

std::optional<decoded_picture> read_png(const std::vector<std::uint8_t>& file) {
    temp_dir dir;
    const auto path = dir / "picture.png";
    write_file(path, file);
    // Decoding relies on the Netpbm tool; where it is not installed, the shell's non-zero status
    // gives an empty result as well.
    const command_result decoded = run_command("pngtopam '" + path.string() + "' 2>/dev/null");
    if (decoded.status != 0) return std::nullopt;
    std::istringstream text(decoded.out);
    std::string magic;
    int maxval = 0;
    decoded_picture picture;
    text >> magic >> picture.width >> picture.height >> maxval;
    text.get();  // the single white-space character before the samples
    // A maxval of 65535 means two bytes a sample, high byte first. Grey pictures, which decode to
    // P5, and 8-bit ones are turned away.
    if (!text || magic != "P6" || maxval != 65535) return std::nullopt;
    // The text stream was made from decoded.out, so its position is also the offset of the first
    // sample there.
    const std::size_t start = static_cast<std::size_t>(text.tellg());
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    if (decoded.out.size() != start + 2 * count) return std::nullopt;
    const std::vector<std::uint8_t> bytes(decoded.out.begin() + static_cast<std::ptrdiff_t>(start),
                                          decoded.out.end());
    picture.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        picture.samples[i] = static_cast<std::uint16_t>(big_endian(bytes, 2 * i, 2));
    return picture;
}

}  // namespace rawvane::testing
