// One generated file for every supported camera and raw data form, for tests
// and tools that must cover them all (the damaged-file sweep, fuzz seeds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rawvane::testing {

struct camera_file {
    std::string name;  // short, usable in file and test names
    int height;        // image size the camera table gives
    int width;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::string> camera_file_names();
// The file called `name` by camera_file_names(); built on demand, kept for reuse.
const camera_file& generated_camera_file(const std::string& name);
// The same picture in the file's other byte order ("MM" for "II" and the other way round).
std::vector<std::uint8_t> camera_file_in_other_byte_order(const std::string& name);
// The same camera's file holding raw data for only its first `rows` image
// rows: identified as the whole file is, and small (fuzz seeds).
camera_file short_camera_file(const std::string& name, int rows);

}  // namespace rawvane::testing
