// Points a conversion's input at bytes held by the test, for decoders that read
// it directly, with a bit reader over it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/conversion.h"
#include "decode/bit_reader.h"

namespace rawvane::testing {

class memory_input {
public:
    // Sets `job.camera.ff_stuffing` as the file's camera would.
    memory_input(conversion& job, std::vector<std::uint8_t> bytes, bool ff_stuffing);
    ~memory_input();
    memory_input(const memory_input&) = delete;
    memory_input& operator=(const memory_input&) = delete;

private:
    conversion& job_;
    std::vector<std::uint8_t> bytes_;

public:
    // Reads the input as the camera's stuffing says; not yet started.
    bit_reader bits;
};

}  // namespace rawvane::testing
