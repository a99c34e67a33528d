#include "common/status.h"

#include <cstdio>
#include <cstring>

namespace rawvane {

namespace {

// What a message is built from.
enum class message_form {
    none,
    path_system_error,         // the input path, a colon, a blank, the system's description
    output_system_error,       // the same with the output's name
    detail_system_error,       // the same with the status's detail
    path,                      // a sentence with the input path
    model,                     // a sentence with the camera model
    path_and_detail,           // a sentence with the input path and the status's detail
    path_and_name_limit,       // a sentence with the input path and the longest output name
    path_and_output,           // a sentence with the input path and the output's name
    fixed,                     // a sentence alone
};

struct message {
    status_code code;
    file_outcome outcome;
    message_form form;
    const char* text;  // a format for the sentences
};

constexpr message messages[] = {
    {status_code::ok, file_outcome::converted, message_form::none, nullptr},
    {status_code::input_not_opened, file_outcome::skipped, message_form::path_system_error, nullptr},
    {status_code::unknown_format, file_outcome::skipped, message_form::path, "%s has an unknown format.\n"},
    {status_code::unsupported_camera, file_outcome::skipped, message_form::model, "Sorry, the %.*s is not yet supported.\n"},
    {status_code::eos_1d_refused, file_outcome::skipped, message_form::fixed, "crw was compiled without EOS-1D support.\n"},
    {status_code::not_convertible, file_outcome::skipped, message_form::path_and_detail, "%s cannot be converted: %s.\n"},
    {status_code::output_name_too_long, file_outcome::skipped, message_form::path_and_name_limit,
     "%s: the output name would be longer than %zu characters; file skipped.\n"},
    {status_code::output_overwrites_input, file_outcome::skipped, message_form::path,
     "%s: the output would overwrite the input; file skipped.\n"},
    {status_code::output_already_written, file_outcome::skipped, message_form::path_and_output,
     "%s: its output %s was already written in this run; file skipped.\n"},
    {status_code::output_failed, file_outcome::skipped, message_form::output_system_error, nullptr},
    {status_code::allocation_failed, file_outcome::fatal, message_form::detail_system_error, nullptr},
    {status_code::data_cut_short, file_outcome::converted_from_damaged_data, message_form::path,
     "%s: the file ends before its raw data does; the missing part of the picture is filled in.\n"},
};

constexpr bool in_code_order() {
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        if (static_cast<std::size_t>(messages[i].code) != i) return false;
    }
    return true;
}
static_assert(in_code_order(), "one message per status code, in the order of the codes");

const message& message_of(status_code code) { return messages[static_cast<std::size_t>(code)]; }

// What the system error printer writes for `text` and the error the status carries.
void print_system_error(std::FILE* to, const char* text, int error) {
    if (text && *text) std::fprintf(to, "%s: ", text);
    std::fprintf(to, "%s\n", std::strerror(error));
}

}  // namespace

file_outcome status::outcome() const { return message_of(code_).outcome; }

void report(const status& result, const report_subject& subject, std::FILE* to) {
    const message& entry = message_of(result.code());
    switch (entry.form) {
    case message_form::none: break;
    case message_form::path_system_error: print_system_error(to, subject.path, result.system_error()); break;
    case message_form::output_system_error: print_system_error(to, subject.output_name, result.system_error()); break;
    case message_form::detail_system_error: print_system_error(to, result.detail(), result.system_error()); break;
    case message_form::path: std::fprintf(to, entry.text, subject.path); break;
    case message_form::model:
        std::fprintf(to, entry.text, static_cast<int>(subject.model.size()), subject.model.data());
        break;
    case message_form::path_and_detail: std::fprintf(to, entry.text, subject.path, result.detail()); break;
    case message_form::path_and_name_limit:
        std::fprintf(to, entry.text, subject.path, subject.longest_output_name);
        break;
    case message_form::path_and_output: std::fprintf(to, entry.text, subject.path, subject.output_name); break;
    case message_form::fixed: std::fputs(entry.text, to); break;
    }
}

}  // namespace rawvane
