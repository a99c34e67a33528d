#include "output/rows_in_place.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/huge_page_allocator.h"
#include "common/parallel.h"
#include "output/picture.h"

namespace rawvane {

namespace {

// Rows a band converts before it writes them, in one call, while they are
// still in the cache.
constexpr std::size_t write_bytes_at_once = std::size_t{256} << 10;

// Writes all `count` bytes at `offset`, however many calls it takes; 0, or the
// system's error.
int write_all_at(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t written = ::pwrite(descriptor, bytes, count, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
    return 0;
}

}  // namespace

bool takes_rows_in_place(std::FILE* out) {
    const int descriptor = ::fileno(out);
    // Standard output takes its rows in order even where it is a file: what
    // went out there before a failed write stays as it went, and the file's
    // position may be shared with other programs.
    if (descriptor < 0 || descriptor == STDOUT_FILENO) return false;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) == 0;
}

status convert_rows_in_place(const conversion& job, std::size_t row_bytes, const char* failure_text,
                             const std::function<void(int y, std::uint8_t* row)>& fill, std::FILE* out, int& bands) {
    bands = 0;
    if (std::fflush(out) != 0) return status::system_failure(status_code::output_failed, errno);
    const off_t start = ::ftello(out);
    if (start < 0) return status::system_failure(status_code::output_failed, errno);
    const int height = picture_height(job.camera);
    const int threads = job.speed.threads;
    const int count = piece_count(height, threads);
    const auto rows_at_once =
        static_cast<int>(std::clamp<std::size_t>(row_bytes > 0 ? write_bytes_at_once / row_bytes : 1, 1,
                                                 static_cast<std::size_t>(std::max(height, 1))));
    const std::size_t band_bytes = row_bytes * static_cast<std::size_t>(rows_at_once);
    const scratch_buffer buffers(static_cast<std::size_t>(count), band_bytes);
    auto* const buffer = static_cast<std::uint8_t*>(buffers.get());
    if (!buffer) return status::allocation_failed(failure_text, errno);
    const int descriptor = ::fileno(out);
    // The first failed write's error, 0 while none has failed; the bands still
    // running stop at their next rows.
    std::atomic<int> first_error{0};
    run_pieces(count, threads, [&](int index) {
        std::uint8_t* const rows = buffer + band_bytes * static_cast<std::size_t>(index);
        const row_band band = band_of(0, height, count, index);
        for (int y = band.first; y < band.end && first_error.load() == 0; y += rows_at_once) {
            const int end = std::min(y + rows_at_once, band.end);
            for (int row = y; row < end; ++row) fill(row, rows + row_bytes * static_cast<std::size_t>(row - y));
            const int error = write_all_at(descriptor, rows, row_bytes * static_cast<std::size_t>(end - y),
                                           start + static_cast<off_t>(row_bytes * static_cast<std::size_t>(y)));
            int none = 0;
            if (error != 0) first_error.compare_exchange_strong(none, error);
        }
    });
    // Every band ran, a failed write's too, which stopped early.
    bands = count;
    if (const int error = first_error.load(); error != 0)
        return status::system_failure(status_code::output_failed, error);
    const off_t end = start + static_cast<off_t>(row_bytes * static_cast<std::size_t>(std::max(height, 0)));
    if (::fseeko(out, end, SEEK_SET) != 0) return status::system_failure(status_code::output_failed, errno);
    return status::ok();
}

}  // namespace rawvane
