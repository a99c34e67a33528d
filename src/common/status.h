// What happened to a file: every stage that can fail returns one of these, and
// only the driver reports it and decides what follows.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace rawvane {

enum class status_code {
    ok,
    input_not_opened,         // carries the system error
    unknown_format,
    unsupported_camera,
    eos_1d_refused,
    not_convertible,          // carries the reason
    output_name_too_long,
    output_overwrites_input,
    output_already_written,   // an earlier file of the run wrote the same output
    output_failed,            // could not be created, written, flushed or renamed: carries the system error
    allocation_failed,        // carries the system error and what was being allocated
    data_cut_short,           // converted, but the raw data ran past the end of the file
};

// How a status bears on the run: a file converted (from sound data, or from data
// that ended early), a file skipped, or a failure that ends the run at once.
enum class file_outcome { converted, converted_from_damaged_data, skipped, fatal };

class [[nodiscard]] status {
public:
    status() = default;
    static status ok() { return {}; }
    // `error` is the errno value behind a failure that the system reported.
    static status system_failure(status_code code, int error) { return {code, error, nullptr}; }
    static status not_convertible(const char* reason) { return {status_code::not_convertible, 0, reason}; }
    // `what` names the allocation in the message ("image calloc failed").
    static status allocation_failed(const char* what, int error) { return {status_code::allocation_failed, error, what}; }
    static status refusal(status_code code) { return {code, 0, nullptr}; }
    // The loader needed data beyond the end of the file and filled the rest of the picture in.
    static status cut_short() { return {status_code::data_cut_short, 0, nullptr}; }
    // The system failed to read some of a mapped file: reported as a file that
    // could not be opened, as where it is read at once.
    static status not_read() { return system_failure(status_code::input_not_opened, EIO); }

    status_code code() const { return code_; }
    bool is_ok() const { return code_ == status_code::ok; }
    int system_error() const { return error_; }
    // The reason or the allocation's name; null for other codes.
    const char* detail() const { return detail_; }
    file_outcome outcome() const;
    // Whether there is a picture to go on with: the file was read, whole or cut short.
    bool has_picture() const { return is_ok() || code_ == status_code::data_cut_short; }

private:
    status(status_code code, int error, const char* detail) : code_(code), error_(error), detail_(detail) {}

    status_code code_ = status_code::ok;
    int error_ = 0;
    const char* detail_ = nullptr;
};

// What a message may name: the input path as given, the camera model, the output's name.
struct report_subject {
    const char* path = "";
    std::string_view model;
    const char* output_name = "";
    std::size_t longest_output_name = 0;  // characters an output name may have
};

// Writes the status's message to `to` (nothing for a status without one).
void report(const status& result, const report_subject& subject, std::FILE* to = stderr);

}  // namespace rawvane
