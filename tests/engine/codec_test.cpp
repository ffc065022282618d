/*
 * Exercises a binary Writer and Reader pair. An integer takes one byte up to 250; otherwise a
 * marker byte 0xFB, 0xFC or 0xFD is followed by 2, 4 or 8 little-endian bytes, and texts carry
 * such a length prefix. A Reader decodes either an in-memory slice or an open file, whose claimed
 * size sets a byte budget. Errors stick at the first failure and carry exact texts, which differ
 * between slice and file at some ends of input. List counts and kept texts are held to what the
 * input can supply, and a Writer with a sink hands over full buffers and keeps the rest pending.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::codec;
using tarvelline::test_support::TempDir;

namespace {

// Sentinel telling read_from_file to claim the encoded text's real size.
constexpr std::uint64_t kUseTrueSize = ~std::uint64_t{0};

// Each value becomes one byte through char; the tests pass values from 0 to 255.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Decodes `encoded` with `read` from a file holding exactly those bytes, whose
// size the reader is told is `claimed_size` (by default the true size).
template <class F>
auto read_from_file(const std::string& encoded, F read, std::uint64_t claimed_size = kUseTrueSize) {
    // The Reader gets the descriptor and a size, which sets its budget (see the budget test). Its
    // error is copied out before the descriptor is closed.
    TempDir dir;
    const auto path = dir.write("data.bin", encoded);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    Reader reader(fd, claimed_size == kUseTrueSize ? encoded.size() : claimed_size);
    auto value = read(reader);
    auto error = reader.error();
    ::close(fd);
    return std::make_pair(value, error);
}

const std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// A value up to 250 is one byte. Above that, 0xFB takes 2 more bytes, 0xFC 4 and 0xFD 8,
// little-endian, so 1000 = 0x03E8 is FB E8 03. Each case also checks uint_size and decodes from
// both a slice and a file.
TEST(CodecWriter, UnsignedIntegersTakeTheirShortestForm) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, bytes({0x00})},
        {250, bytes({0xFA})},
        {251, bytes({0xFB, 0xFB, 0x00})},
        {1000, bytes({0xFB, 0xE8, 0x03})},
        {65535, bytes({0xFB, 0xFF, 0xFF})},
        {65536, bytes({0xFC, 0x00, 0x00, 0x01, 0x00})},
        {4294967295u, bytes({0xFC, 0xFF, 0xFF, 0xFF, 0xFF})},
        {4294967296u, bytes({0xFD, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {kMax64, bytes({0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& [value, expected] : cases) {
        Writer w;
        w.uint(value);
        EXPECT_EQ(w.pending(), expected) << value;
        EXPECT_EQ(uint_size(value), expected.size()) << value;
        Reader slice(expected);
        EXPECT_EQ(slice.uint(), value);
        slice.expect_end();
        EXPECT_TRUE(slice.ok());
        const auto [from_file, error] = read_from_file(expected, [](Reader& r) { return r.uint(); });
        EXPECT_EQ(from_file, value);
        EXPECT_FALSE(error);
    }
}

// Non-shortest forms are still read: 7 written with 2, 4 or 8 bytes decodes as 7 and leaves
// nothing behind.
TEST(CodecReader, AcceptsLongerIntegerForms) {
    for (const std::string& encoded : {bytes({0xFB, 0x07, 0x00}), bytes({0xFC, 0x07, 0, 0, 0}),
                                       bytes({0xFD, 0x07, 0, 0, 0, 0, 0, 0, 0})}) {
        Reader r(encoded);
        EXPECT_EQ(r.u32(), 7u);
        r.expect_end();
        EXPECT_TRUE(r.ok());
    }
}

// The text "x" is its length 1 followed by the byte, and the boolean and both tags are single
// bytes 0 or 1. f32 1.0 is 00 00 80 3F little-endian, and 300 = 0x012C needs the 2-byte form FB 2C
// 01. A 251-byte text costs 3 length bytes plus 251, so 254.
TEST(CodecWriter, TextsListsBoolsOptionalsAndFloats) {
    Writer w;
    w.text("x");
    w.boolean(true);
    w.tag(false);
    w.tag(true);
    w.byte(0xAB);
    w.f32(1.0f);
    w.uint(300);  // a list of 300 elements starts with its count
    EXPECT_EQ(w.pending(), bytes({0x01, 0x78, 0x01, 0x00, 0x01, 0xAB, 0x00, 0x00, 0x80, 0x3F, 0xFB, 0x2C, 0x01}));
    EXPECT_EQ(text_size(std::string(251, 'a')), 254u);

    Reader r(w.pending());
    EXPECT_EQ(r.text(), "x");
    EXPECT_TRUE(r.boolean());
    EXPECT_FALSE(r.tag());
    EXPECT_TRUE(r.tag());
    EXPECT_EQ(r.byte(), 0xAB);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.uint(), 300u);
    r.expect_end();
    EXPECT_TRUE(r.ok());
}

// Slice and file readers report some damage differently, so each case names both expected texts.
struct DecodeCase {
    const char* what;
    std::string encoded;
    std::function<void(Reader&)> read;
    std::string slice_error;
    std::string file_error;
};

void read_u64(Reader& r) { r.uint(); }
void read_u32(Reader& r) { r.u32(); }
void read_u16(Reader& r) { r.u16(); }
void read_bool(Reader& r) { r.boolean(); }
void read_tag(Reader& r) { r.tag(); }
void read_text(Reader& r) { r.text(); }
// Reads a variant index that must be below 22.
void read_language(Reader& r) { r.variant(22); }
// Reads exactly 32 bytes, which the cut case supplies only 31 of.
void read_digest(Reader& r) {
    std::uint8_t digest[32];
    r.raw(digest, sizeof digest);
}

// Markers 254 and 255 are rejected outright. u16, u32 and variant reads range-check the decoded
// value, and a variant index is read as a u32 first, so 2^32 fails as a u32. A text length beyond
// the input gives a bare "io error: " from a slice. A file first checks the length against its
// budget: 0x7FFFFFFF passes the 1 MiB floor and hits the size limit, while 65536 fits and the read
// then meets the end of the file.
TEST(CodecReader, DamagedInputFailsWithExactTexts) {
    const std::string kFileEof = "io error: failed to fill whole buffer";
    const std::string kSliceEof = "io error: unexpected end of file";
    const std::string u128 = "Invalid value (u128 range): you may have a version or configuration disagreement?";
    const std::string ext =
        "Byte 255 is treated as an extension point; it should not be encoding anything. "
        "Do you have a mismatched version or configuration?";
    const std::vector<DecodeCase> cases = {
        {"empty input", "", read_u64, kSliceEof, kFileEof},
        {"cut inside a number", bytes({0xFC, 0x01, 0x02}), read_u64, kSliceEof, kFileEof},
        {"cut inside a digest", std::string(31, 'a'), read_digest, kSliceEof, kFileEof},
        {"cut inside a text", bytes({0x05, 'a', 'b'}), read_text, "io error: ", kFileEof},
        {"marker 254", bytes({0xFE, 0, 0}), read_u64, u128, u128},
        {"marker 255", bytes({0xFF, 0, 0}), read_u64, ext, ext},
        {"u32 out of range", bytes({0xFD, 0, 0, 0, 0, 1, 0, 0, 0}), read_u32,
         "Invalid u32 4294967296: you may have a version disagreement?",
         "Invalid u32 4294967296: you may have a version disagreement?"},
        {"u16 out of range", bytes({0xFC, 0, 0, 1, 0}), read_u16,
         "Invalid u16 65536: you may have a version disagreement?",
         "Invalid u16 65536: you may have a version disagreement?"},
        {"bool 2", bytes({0x02}), read_bool, "invalid u8 while decoding bool, expected 0 or 1, found 2",
         "invalid u8 while decoding bool, expected 0 or 1, found 2"},
        {"option tag 2", bytes({0x02}), read_tag, "tag for enum is not valid, found 2",
         "tag for enum is not valid, found 2"},
        {"variant out of range", bytes({22}), read_language,
         "invalid value: integer `22`, expected variant index 0 <= i < 22",
         "invalid value: integer `22`, expected variant index 0 <= i < 22"},
        {"variant beyond u32", bytes({0xFD, 0, 0, 0, 0, 1, 0, 0, 0}), read_language,
         "Invalid u32 4294967296: you may have a version disagreement?",
         "Invalid u32 4294967296: you may have a version disagreement?"},
        {"invalid utf-8", bytes({0x03, 'a', 0xFF, 'b'}), read_text,
         "string is not valid utf8: invalid utf-8 sequence of 1 bytes from index 1",
         "string is not valid utf8: invalid utf-8 sequence of 1 bytes from index 1"},
        {"text cut in a sequence", bytes({0x02, 'a', 0xE2}), read_text,
         "string is not valid utf8: incomplete utf-8 byte sequence from index 1",
         "string is not valid utf8: incomplete utf-8 byte sequence from index 1"},
        {"length far beyond the input", bytes({0xFC, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), read_text, "io error: ",
         "the size limit has been reached"},
        {"length beyond the input, within the budget", bytes({0xFC, 0x00, 0x00, 0x01, 0x00, 'a'}), read_text,
         "io error: ", kFileEof},
    };
    // ASSERT stops at any case without an error, since the text check would otherwise read an
    // empty optional.
    for (const DecodeCase& c : cases) {
        Reader slice(c.encoded);
        c.read(slice);
        ASSERT_TRUE(slice.error()) << c.what;
        EXPECT_EQ(slice.error()->text, c.slice_error) << c.what;

        const auto [unused, file_error] = read_from_file(c.encoded, [&](Reader& r) {
            c.read(r);
            return 0;
        });
        ASSERT_TRUE(file_error) << c.what;
        EXPECT_EQ(file_error->text, c.file_error) << c.what;
    }
}

// Once the bool read fails on 2, later reads return zero values (uint 0, empty text) although 0x05
// could decode, and the first error text stays.
TEST(CodecReader, FirstFailureSticksAndLaterReadsGiveZeros) {
    const std::string input = bytes({0x02, 0x05, 0x01, 'x'});
    Reader r(input);
    r.boolean();
    EXPECT_EQ(r.uint(), 0u);
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.error()->text, "invalid u8 while decoding bool, expected 0 or 1, found 2");
}

// Leftover bytes are no error until expect_end asks for the end.
TEST(CodecReader, TrailingBytesFailOnlyWhenAsked) {
    const std::string input = bytes({0x01, 0x02});
    Reader r(input);
    EXPECT_EQ(r.uint(), 1u);
    EXPECT_TRUE(r.ok());
    r.expect_end();
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->text, "Slice had bytes remaining after deserialization");
}

// The file budget is four times the claimed size, kept within 1 MiB and 1 GiB. The 5-byte true
// size gives the floor, 4 MiB gives 16 MiB and 2^62 gives the ceiling. Every budget lies between
// 65536 and 2^32, so each length uses the 5-byte form, and budget - 5 fills the budget exactly.
TEST(CodecReader, BudgetIsFourTimesTheFileSizeBetweenOneMebibyteAndOneGibibyte) {
    // (claimed file size, the budget it gives)
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {kUseTrueSize, 1u << 20},             // a tiny file: the 1 MiB floor
        {4u << 20, 16u << 20},                // four times the size
        {std::uint64_t{1} << 62, 1u << 30},   // the 1 GiB ceiling
    };
    for (const auto& [claimed, budget] : cases) {
        // The 5-byte length prefix is charged first; a text that fits the rest
        // passes the budget and then meets the end of the file.
        for (const std::uint64_t length : {budget - 5, budget - 4}) {
            Writer w;
            w.uint(length);
            const auto [value, error] = read_from_file(w.pending(), [](Reader& r) { return r.text(); }, claimed);
            ASSERT_TRUE(error) << length;
            EXPECT_EQ(error->text, length == budget - 5 ? "io error: failed to fill whole buffer"
                                                        : "the size limit has been reached")
                << length;
        }
    }
}

// A list's count is held against the bytes that remain, at its elements'
// smallest encoding, before any element is read: a planted count costs no
// more than the bytes behind it.
TEST(CodecReader, ListCountsAreBoundedByTheBytesLeft) {
    struct Case {
        std::uint64_t count;
        std::size_t after;  // zero bytes that follow the count
        std::size_t min_bytes;
        bool kept;
        std::uint64_t decoded;
    };
    // The reader caps a count at bytes left / min_bytes + 1 and returns the smaller of the two.
    // With 1000 bytes left and min_bytes 3, a planted maximum becomes 1000 / 3 + 1 = 334, while 4
    // counted over 6 bytes of pairs stays 4.
    const Case cases[] = {
        {3, 6, 2, true, 3},
        {0, 0, 2, true, 0},
        {4, 6, 2, true, 4},                     // the fourth pair cannot be whole
        {kMax64, 1000, 1, false, 1001},         // a planted count, for a list read and dropped
        {kMax64, 1000, 3, true, 334},
        {4u << 20, 4u << 20, 1, true, 4u << 20},  // as many elements as the input holds
        {kMax64, 4u << 20, 1, true, (4u << 20) + 1},
    };
    for (const Case& c : cases) {
        Writer w;
        w.uint(c.count);
        const std::string input = w.pending() + std::string(c.after, '\0');
        Reader slice(input);
        EXPECT_EQ(slice.list_count(c.min_bytes, c.kept), c.decoded) << c.count;
        EXPECT_TRUE(slice.ok()) << c.count;
        const auto [from_file, file_error] =
            read_from_file(input, [&](Reader& r) { return r.list_count(c.min_bytes, c.kept); });
        EXPECT_EQ(from_file, c.decoded) << c.count;
        EXPECT_FALSE(file_error) << c.count;
    }

    // Decoding one element more than fit meets the end of the input, as the
    // whole count would have.
    Writer pairs;
    pairs.uint(1000);
    for (int i = 0; i < 3; ++i) pairs.uint(7), pairs.uint(300);  // 4 bytes each
    Reader r(pairs.pending());
    // Twelve bytes follow the 3-byte count of 1000, so the cap is 12 / 2 + 1 = 7.
    const std::uint64_t n = r.list_count(2, true);
    EXPECT_EQ(n, 7u);
    // Three whole pairs decode; the fourth read runs out of input.
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) r.uint(), r.uint();
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->text, "io error: unexpected end of file");
}

// The bytes of an input are promised once: kept lists, nested or in a row,
// and kept texts share its size (and a 64 KiB slack), so a planted count
// cannot make every level of a nested record claim the same bytes again. A
// list read and dropped promises nothing.
TEST(CodecReader, KeptListsAndTextsShareOnePromiseOfTheInputSize) {
    // Each count of 1 MiB takes five bytes, so the input is 10 bytes plus 1 MiB of zeros. The
    // outer kept list claims that 1 MiB. A second kept claim of another 1 MiB passes the input
    // size plus slack and fails with the size limit, returning 0. A dropped inner list claims
    // nothing and gets its 1 MiB count.
    constexpr std::uint64_t kMiB = 1u << 20;
    Writer counts;
    counts.uint(kMiB);
    counts.uint(kMiB);
    const std::string nested = counts.pending() + std::string(kMiB, '\0');
    for (const bool second_kept : {true, false}) {
        const auto read = [&](Reader& r) {
            const std::uint64_t outer = r.list_count(1, true);
            return std::make_pair(outer, r.list_count(1, second_kept));
        };
        Reader slice(nested);
        const auto [outer, inner] = read(slice);
        EXPECT_EQ(outer, kMiB);
        EXPECT_EQ(inner, second_kept ? 0 : kMiB);
        EXPECT_EQ(slice.ok(), !second_kept);
        const auto [counts_from_file, file_error] = read_from_file(nested, read);
        EXPECT_EQ(counts_from_file, std::make_pair(outer, inner));
        EXPECT_EQ(!file_error, !second_kept);
        // The texts are checked only when both errors exist, so a failed expectation above cannot
        // lead to reading an empty optional.
        if (second_kept && !slice.ok() && file_error) {
            EXPECT_EQ(slice.error()->text, "the size limit has been reached");
            EXPECT_EQ(file_error->text, "the size limit has been reached");
        }
    }

    // Within the slack a second claim passes: a count beyond the bytes left
    // then fails where the input ends, as it always did.
    Writer small;
    // Two claims of 1000 over 1000 bytes total 2000, past the input but within its 64 KiB slack.
    // The second count still sees 1000 bytes left, because counting reads no elements.
    small.uint(1000);
    small.uint(1000);
    const std::string small_input = small.pending() + std::string(1000, '\0');
    Reader within(small_input);
    EXPECT_EQ(within.list_count(1, true), 1000u);
    EXPECT_EQ(within.list_count(1, true), 1000u);
    EXPECT_TRUE(within.ok());

    // A kept text promises its length once it is read; a skipped one nothing.
    Writer count_then_text;
    count_then_text.uint(kMiB);
    count_then_text.text(std::string(kMiB, 'a'));
    // After the list claims 1 MiB of an input barely longer than that, reading the 1 MiB text as
    // kept is a second claim: it fails and returns an empty text. skip_text passes over the same
    // bytes without a claim.
    for (const bool kept : {true, false}) {
        Reader r(count_then_text.pending());
        EXPECT_EQ(r.list_count(1, true), kMiB);
        if (kept) {
            EXPECT_EQ(r.text(), "");
            ASSERT_TRUE(r.error());
            EXPECT_EQ(r.error()->text, "the size limit has been reached");
        } else {
            r.skip_text();
            EXPECT_TRUE(r.ok());
        }
    }
}

// i = 0 takes one byte; every later value, from 1000003 up to about 3.0e9 and so below 2^32, takes
// five. With the 20003-byte text and the float that makes 35003 bytes. The && chain stops reading
// at the first mismatch.
TEST(CodecReader, FileReadsCrossTheBufferBoundary) {
    Writer w;
    const std::string long_text(20000, 'q');
    for (int i = 0; i < 3000; ++i) w.uint(static_cast<std::uint64_t>(i) * 1000003u);
    w.text(long_text);
    w.f32(2.5f);
    const auto [ok, error] = read_from_file(w.pending(), [&](Reader& r) {
        bool same = true;
        for (int i = 0; i < 3000; ++i) same = same && r.uint() == static_cast<std::uint64_t>(i) * 1000003u;
        return same && r.text() == long_text && r.f32() == 2.5f;
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(error);
}

// Collects what a file writer hands over; can be told to fail.
struct RecordingSink : ByteSink {
    std::string written;
    int calls = 0;
    std::optional<int> fail_with;
    // Returns std::nullopt on success or an error number. Once fail_with is set, every call fails
    // and nothing is recorded.
    std::optional<int> write_all(std::string_view b) override {
        ++calls;
        if (fail_with) return fail_with;
        written.append(b);
        return std::nullopt;
    }
};

// Values i << 20 grow from one byte to five and then nine, filling many buffers. The sink gets
// more than one call and less than a buffer stays pending. The sink's bytes followed by the
// pending ones match the same values written to memory.
TEST(CodecWriter, SinkReceivesFullBuffersAndTheRestStaysPending) {
    RecordingSink sink;
    Writer w(sink);
    Writer memory;
    for (int i = 0; i < 5000; ++i) {
        w.uint(static_cast<std::uint64_t>(i) << 20);
        memory.uint(static_cast<std::uint64_t>(i) << 20);
    }
    EXPECT_GT(sink.calls, 1);
    EXPECT_LT(w.pending().size(), Writer::kBufferSize);
    EXPECT_FALSE(w.error());
    EXPECT_EQ(sink.written + w.pending(), memory.pending());
}

// The failing sink turns into an io error text carrying the system's description and the number
// 28, and the error is still set after the further uint.
TEST(CodecWriter, FailedSinkWriteIsAnIoErrorText) {
    RecordingSink sink;
    sink.fail_with = 28;  // ENOSPC
    Writer w(sink);
    w.raw(std::string(Writer::kBufferSize, 'z'));
    w.uint(5);
    ASSERT_TRUE(w.error());
    EXPECT_EQ(w.error()->text, "io error: No space left on device (os error 28)");
}

}  // namespace
