/*
 * Checks the printed text and the run outcome of status values. A table pairs each result with the
 * exact message expected on standard error and with its file_outcome. One loop reports every
 * result against the same subject, so the paths, the camera model and the limit of 255 expected in
 * the messages are the ones set there. A success is expected to print nothing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/status.h"

namespace rawvane {
namespace {

struct message_case {
    const char* name;
    status result;
    std::string message;
    file_outcome outcome;
};

// The view covers only the first 18 characters, "Canon PowerShot G9", and the text runs on after
// them with no terminator. The unsupported-camera message is expected to stop at G9, which fails
// if the model is printed as a C string.
const report_subject subject{"dir/shot.crw", std::string_view("Canon PowerShot G9 and more", 18), "dir/shot.ppm", 255};

// Every status's message, byte for byte, and what it means for the run.
TEST(Status, EachCodeHasItsMessageAndOutcome) {
    // The wording expected for ENOENT, ENOSPC and ENOMEM is the C library's English text for those
    // error numbers.
    const message_case cases[] = {
        {"ok", status::ok(), "", file_outcome::converted},
        {"not_opened", status::system_failure(status_code::input_not_opened, ENOENT),
         "dir/shot.crw: No such file or directory\n", file_outcome::skipped},
        {"unknown_format", status::refusal(status_code::unknown_format), "dir/shot.crw has an unknown format.\n",
         file_outcome::skipped},
        {"unsupported", status::refusal(status_code::unsupported_camera),
         "Sorry, the Canon PowerShot G9 is not yet supported.\n", file_outcome::skipped},
        {"eos_1d", status::refusal(status_code::eos_1d_refused), "crw was compiled without EOS-1D support.\n",
         file_outcome::skipped},
        {"not_convertible", status::not_convertible("its sensor width is out of range"),
         "dir/shot.crw cannot be converted: its sensor width is out of range.\n", file_outcome::skipped},
        {"name_too_long", status::refusal(status_code::output_name_too_long),
         "dir/shot.crw: the output name would be longer than 255 characters; file skipped.\n", file_outcome::skipped},
        {"overwrites_input", status::refusal(status_code::output_overwrites_input),
         "dir/shot.crw: the output would overwrite the input; file skipped.\n", file_outcome::skipped},
        {"already_written", status::refusal(status_code::output_already_written),
         "dir/shot.crw: its output dir/shot.ppm was already written in this run; file skipped.\n",
         file_outcome::skipped},
        {"output_failed", status::system_failure(status_code::output_failed, ENOSPC),
         "dir/shot.ppm: No space left on device\n", file_outcome::skipped},
        {"allocation", status::allocation_failed("image calloc failed", ENOMEM),
         "image calloc failed: Cannot allocate memory\n", file_outcome::fatal},
        {"cut_short", status::cut_short(),
         "dir/shot.crw: the file ends before its raw data does; the missing part of the picture is filled in.\n",
         file_outcome::converted_from_damaged_data},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // The capture starts just before this call and is read just after it, so the text compared
        // is what this one case wrote.
        report(c.result, subject);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(c.result.outcome(), c.outcome);
    }
}

}  // namespace
}  // namespace rawvane
