// Folders nested deeper than a whole path may name, made and used one level at
// a time, so that no call names more than the system takes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rawvane::testing {

// A relative path of folders, exactly `length` characters long.
std::string folder_path_of_length(std::size_t length);

class deep_folder {
public:
    // Makes the folders of `relative` below `base`; they are removed again with their files.
    deep_folder(const std::filesystem::path& base, const std::string& relative);
    ~deep_folder();
    deep_folder(const deep_folder&) = delete;
    deep_folder& operator=(const deep_folder&) = delete;

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The file's content; empty when it is not there.
    std::string read(const std::string& name) const;
    // The names in the deepest folder.
    std::vector<std::string> names() const;

private:
    std::vector<int> levels_;  // a descriptor for each folder, the deepest last
    std::vector<std::string> components_;
};

}  // namespace rawvane::testing
