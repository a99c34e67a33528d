/*
 * Builds small broken CIFF and TIFF files in memory for tests that walk them. Each table entry
 * pairs a builder with the model expected, so a file is made when its builder is called. The CIFF
 * cases mostly start from root_block or levels and the TIFF cases mostly from model_ifd_then;
 * several then overwrite one offset or count in the finished bytes.
 */
#include "support/damaged_containers.h"

#include <string>

#include "support/byte_image.h"
#include "support/tiff_writer.h"

namespace rawvane::testing {

namespace {
constexpr std::uint32_t heap_start = 26;
constexpr std::uint16_t model_tag = 272;
constexpr std::uint16_t ascii = 2;
// The explicit length of 25 keeps both terminators: 5 + 1 for the make and 18 + 1 for the model.
// Without it the string would end at the first zero byte.
const std::string maker_and_model = std::string("Canon\0Canon PowerShot G1\0", 25);
}  // namespace

// One block at the heap start holding `entries`, the make-and-model data, and D = 0.
std::vector<std::uint8_t> root_block(std::vector<ciff_directory_entry> entries, std::uint16_t claimed_count) {
    byte_image file(false);
    put_ciff_header(file, heap_start);
    const std::size_t directory_length = 2 + 10 * (entries.size() + 1);
    // This entry comes last, so a walk in entry order meets the damaged entries first. Its offset
    // counts from the block start: with one caller entry the directory takes 2 + 10 * 2 = 22 bytes
    // and the text follows at 22.
    entries.push_back({0x080a, static_cast<std::uint32_t>(maker_and_model.size()),
                       static_cast<std::uint32_t>(directory_length)});
    put_ciff_directory(file, heap_start, entries);
    // Zero means no override, so a claimed count of zero cannot be asked for.
    if (claimed_count) file.u16(heap_start, claimed_count);
    file.bytes(heap_start + directory_length, std::vector<std::uint8_t>(maker_and_model.begin(), maker_and_model.end()));
    file.u32(file.data.size(), 0);
    return file.data;
}

// Measured on a block with one blank entry: 22 bytes of directory, 25 of text and 4 for D make 51,
// whatever the entry says.
std::uint32_t root_length() { return static_cast<std::uint32_t>(root_block({{}}).size() - heap_start); }

namespace {

// Blocks of `fan_out` sub-directory entries, each level pointing at the next one.
std::vector<std::uint8_t> levels(int count, int fan_out) {
    byte_image file(false);
    put_ciff_header(file, heap_start);
    const std::uint32_t block_length = 2 + 10 * fan_out + 4;
    for (int level = 0; level < count; ++level) {
        const std::size_t start = heap_start + level * block_length;
        // Offsets count from the block holding the entry, so block_length leads to the block right
        // after it. With 8 entries over 14 levels there are 8^13 paths to the last block, though
        // all blocks together take only 14 * 86 = 1204 bytes.
        std::vector<ciff_directory_entry> entries(fan_out, {0x300a, block_length, block_length});
        put_ciff_directory(file, start, entries);
        file.u32(start + block_length - 4, 0);
    }
    return file.data;
}

// An IFD at 8 naming the model, chained to `next`.
byte_image model_ifd_then(std::uint32_t next) {
    byte_image file(false);
    const std::uint32_t text = place_string(file, 200, "NIKON D1X");
    write_tiff(file, {{8, {{model_tag, ascii, 10, text}}}});
    // The next offset follows the 2-byte count and the single 12-byte entry, at 22.
    file.u32(8 + 2 + 12, next);
    return file;
}


const damaged_container damaged_ciff_cases[] = {
    {"sub_directory_containing_itself",
     [] { return root_block({{0x300a, root_length(), 0}}); }, "Canon PowerShot G1"},
    {"sub_directory_containing_itself_many_times",
     [] { return root_block(std::vector<ciff_directory_entry>(5000, {0x300a, 5001 * 10 + 2 + 4 + 25, 0})); },
     "Canon PowerShot G1"},
    {"two_blocks_containing_each_other",
     [] {
         // The child sits inside the root's data; its entry points back by a negative offset.
         std::vector<std::uint8_t> file = root_block({{0x3004, 16, 100}});
         byte_image child(false);
         child.data = file;
         const std::size_t child_start = heap_start + 100;
         // The child lies at 126, and 126 - 100 = 26 is the root again. Its 12 bytes of directory
         // and 4 of D match the length 16 in the root's entry.
         put_ciff_directory(child, child_start, {{0x3004, root_length(), static_cast<std::uint32_t>(-100)}});
         child.u32(child_start + 12, 0);
         // The root's D now lies past the child: point it back at the root directory.
         child.u32(child.data.size(), 0);
         return child.data;
     },
     "Canon PowerShot G1"},
    {"directory_beyond_the_file", [] {
         auto file = root_block({});
         byte_image image(false);
         image.data = file;
         image.u32(file.size() - 4, 0x7fff0000);
         return image.data;
     }, ""},
    {"directory_offset_wrapping_below_zero", [] {
         byte_image image(false);
         image.data = root_block({});
         // Added to the heap start in 32 bits, this gives 0xffffff1a, which is -230 when read as
         // signed.
         image.u32(image.data.size() - 4, 0xffffff00);
         return image.data;
     }, nullptr},
    {"entry_count_running_past_the_end", [] { return root_block({}, 0xffff); }, "Canon PowerShot G1"},
    {"sub_directory_larger_than_the_file", [] { return root_block({{0x300a, 0x7fffffff, 0}}); }, nullptr},
    {"sub_directory_length_wrapping", [] { return root_block({{0x300a, 0xfffffff0, 0x7ffffff0}}); }, nullptr},
    {"sub_directory_with_length_zero", [] { return root_block({{0x300a, 0, 0}}); }, "Canon PowerShot G1"},
    {"sub_directories_fanning_out", [] { return levels(14, 8); }, ""},
    {"sub_directories_nested_very_deep", [] { return levels(3000, 1); }, ""},
    {"heap_of_one_byte", [] {
         byte_image image(false);
         put_ciff_header(image, heap_start);
         image.data.resize(heap_start + 1);
         return image.data;
     }, ""},
};

const damaged_container damaged_tiff_cases[] = {
    {"ifd_pointing_at_itself", [] { return model_ifd_then(8).data; }, "NIKON D1X"},
    {"two_ifds_pointing_at_each_other",
     [] {
         byte_image file = model_ifd_then(100);
         // With no entries, the next offset follows the count directly, at 102.
         file.u16(100, 0);
         file.u32(102, 8);
         return file.data;
     },
     "NIKON D1X"},
    {"next_offset_beyond_the_file", [] { return model_ifd_then(0x7ffffff0).data; }, "NIKON D1X"},
    {"next_offset_negative", [] { return model_ifd_then(0xfffffff0).data; }, "NIKON D1X"},
    {"first_offset_beyond_the_file",
     [] {
         byte_image file = model_ifd_then(0);
         file.u32(4, 0x10000);
         return file.data;
     },
     ""},
    {"entry_count_running_past_the_end",
     [] {
         byte_image file = model_ifd_then(0);
         file.u16(8, 0xffff);
         return file.data;
     },
     "NIKON D1X"},
    {"long_chain_of_distinct_ifds",
     [] {
         byte_image file(false);
         std::vector<std::pair<std::uint32_t, std::vector<tiff_entry>>> chain;
         // An IFD without entries is 2 bytes of count and 4 of next offset, so a spacing of 6
         // packs them end to end.
         for (std::uint32_t i = 0; i < 20000; ++i) chain.push_back({8 + 6 * i, {}});
         write_tiff(file, chain);
         return file.data;
     },
     ""},
    {"ifds_full_of_entries_pointing_back",
     [] {
         // Every IFD claims the most entries possible and chains to the next byte.
         byte_image file(false);
         write_tiff(file, {});
         file.u32(4, 8);
         for (std::uint32_t at = 8; at < 8 + 4000; ++at) file.bytes(at, std::vector<std::uint8_t>{0xff});
         return file.data;
     },
     nullptr},
    {"header_only", [] {
         byte_image file(false);
         write_tiff(file, {});
         // Keeps the byte order mark and the magic number but cuts off the first IFD offset.
         file.data.resize(4);
         return file.data;
     }, ""},
};

}  // namespace

const std::span<const damaged_container> damaged_ciff_heaps = damaged_ciff_cases;
const std::span<const damaged_container> damaged_tiff_chains = damaged_tiff_cases;

}  // namespace rawvane::testing
