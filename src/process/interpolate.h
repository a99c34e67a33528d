// Fills in the missing mosaic colours of every pixel inside the image border.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/conversion.h"
#include "common/status.h"

namespace rawvane {

// Work on rows as soon as interpolation has finished them, while they are still
// in the cache: `begin(pieces)` comes first, then `row(piece, row)` for every
// interior row of `image`, from the thread that interpolated it. The calls of
// one piece (0 to pieces - 1) come from one thread at a time, so each piece can
// keep state of its own without locks. Neither comes for an image too small to
// have an interior.
struct finished_rows {
    std::function<void(int pieces)> begin;
    std::function<void(int piece, int row)> row;
};

// First interpolation of the conversion's `image`, computed in place: each band
// of rows keeps the original samples it still needs in a small window, so no
// second pixel buffer is needed, and any split into bands gives the same
// picture. Every sample read is first less `black`, as the black level's
// subtraction beforehand would leave it, so that the subtraction costs no pass
// of its own; the pixels of the border, which nothing written out reads, keep
// their samples as loaded. Every interior row is handed to `after`, when given,
// once it is final.
status interpolate_in_place(conversion& image, std::int32_t black, const finished_rows* after = nullptr);

// The black level that interpolation takes off the samples, for a loader's `black`:
// none where the options turn the subtraction off.
std::int32_t subtracted_black(const conversion_options& options, std::int32_t black);

class band_interpolation;

// The same interpolation, run by a loader that knows the black level before it
// stores any sample, on each band as soon as it is stored (`store_rows_in_bands`).
// Any split gives the same picture as `interpolate_in_place` with the black level
// that `subtracted_black` gives for the loader's, and `after` is handed the same rows.
class interpolation_after_store final : public band_follow_up {
public:
    explicit interpolation_after_store(const conversion& target, const finished_rows* after = nullptr);
    ~interpolation_after_store() override;

    bool begin(std::int32_t black) override;
    row_band rows() const override;
    int bands() const override;
    void run(int index, const row_store& store) override;
    bool done() const override;

private:
    const conversion& image_;
    const finished_rows* after_;
    std::unique_ptr<band_interpolation> work_;
    std::atomic<int> finished_{0};
};

}  // namespace rawvane
