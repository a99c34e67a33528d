#include "output/picture.h"

#include <algorithm>
#include <cerrno>

#include "common/huge_page_allocator.h"

namespace rawvane {

namespace {

int inside(std::int32_t extent) {
    return extent > 2 * image_border ? extent - 2 * image_border : 0;
}

struct chunk_layout {
    int rows;     // rows in a chunk, the last chunk holding what is left
    int buffers;  // 2 when a chunk is handed on while the next is converted, else 1

    // Chunk k goes into buffer k modulo the number of buffers.
    std::size_t buffer_row(int y) const {
        const auto chunk_rows = static_cast<std::size_t>(rows);
        return static_cast<std::size_t>(y / rows % buffers) * chunk_rows + static_cast<std::size_t>(y % rows);
    }
};

chunk_layout chunks_for(int height, int threads, std::size_t row_bytes) {
    // At least sixteen rows per thread, the least band the band runner hands a thread,
    // and otherwise about 8 MiB: every chunk starts the threads anew, so fewer chunks
    // cost less, while the buffers stay small beside the image. A small picture is
    // cut into quarters at least, so that its output is not held whole beside it;
    // into eighths when there are two buffers, which then hold a quarter together.
    constexpr std::size_t chunk_bytes = std::size_t{8} << 20;
    const int buffers = threads > 1 ? 2 : 1;
    const std::size_t by_size = std::min<std::size_t>(row_bytes > 0 ? chunk_bytes / row_bytes : 1,
                                                      static_cast<std::size_t>(std::max(height / (4 * buffers), 1)));
    const std::size_t rows = std::max<std::size_t>(by_size, std::size_t{16} * static_cast<std::size_t>(threads));
    // A single chunk has nothing to be handed on beside.
    if (rows >= static_cast<std::size_t>(height)) return {height > 0 ? height : 1, 1};
    return {static_cast<int>(rows), buffers};
}

}  // namespace

int picture_width(const camera_info& camera) { return inside(camera.width); }
int picture_height(const camera_info& camera) { return inside(camera.height); }

std::int64_t picture_pixel_count(const camera_info& camera) {
    return static_cast<std::int64_t>(picture_width(camera)) * picture_height(camera);
}

status convert_in_chunks(const conversion& job, std::size_t row_bytes, const char* failure_text,
                         const std::function<void(int y, std::uint8_t* row)>& fill,
                         const std::function<status(const std::uint8_t* row)>& emit) {
    const int height = picture_height(job.camera);
    const int threads = job.speed.threads;
    const chunk_layout chunks = chunks_for(height, threads, row_bytes);
    // A picture of two chunks needs no more room than its own rows.
    const std::size_t buffer_rows = std::min(static_cast<std::size_t>(std::max(height, 1)),
                                             static_cast<std::size_t>(chunks.buffers * chunks.rows));
    const scratch_buffer rows(buffer_rows, row_bytes);
    auto* buffer = static_cast<std::uint8_t*>(rows.get());
    if (!buffer) return status::allocation_failed(failure_text, errno);
    const auto row = [&](int y) { return buffer + row_bytes * chunks.buffer_row(y); };
    const auto convert = [&](int y) { fill(y, row(y)); };
    const auto chunk = [&](int k) {
        return row_band{std::clamp(k * chunks.rows, 0, height), std::clamp((k + 1) * chunks.rows, 0, height)};
    };
    const int count = (height + chunks.rows - 1) / chunks.rows;
    status taken;
    // Step k converts chunk k and hands on chunk k - 1, the one converted before it.
    for (int k = 0; k <= count && taken.is_ok(); ++k) {
        const row_band next = chunk(k);
        const row_band ready = chunk(k - 1);
        const auto hand_on = [&] {
            for (int y = ready.first; y < ready.end && taken.is_ok(); ++y) taken = emit(row(y));
        };
        if (chunks.buffers == 1) {
            hand_on();
            run_in_bands(next.first, next.end, threads, [&](int first, int end) {
                for (int y = first; y < end; ++y) convert(y);
            });
        } else {
            run_rows_beside(next.first, next.end, threads, convert, hand_on);
        }
    }
    return taken;
}

}  // namespace rawvane
