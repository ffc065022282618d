/*
 * Writes and reads meta.json for IndexMeta. Writing emits each member in turn through JsonWriter.
 * Reading walks a json::Cursor and accepts either an object keyed by the names in kKeys or an
 * array of the seven values in the same order; both forms store each value through read_field by
 * its key number. The cursor keeps the failure, and parse_index_meta returns that failure in place
 * of the meta.
 */
#include "index/meta_json.hpp"

#include <array>
#include <limits>

#include "output/json_writer.hpp"

namespace tarvelline::index {
namespace {

// The order here is the array order and read_field's numbering: indexes 0 to 2 are special cases,
// and 3 to 6 are the four u64 fields.
constexpr std::array<std::string_view, 7> kKeys = {
    "version", "repo_name", "commit_hash", "created_at", "file_count", "symbol_count", "index_size_bytes",
};
constexpr std::string_view kStructName = "struct IndexMeta";

// Reads the value of key number `field` into `meta`.
bool read_field(json::Cursor& in, std::size_t field, IndexMeta& meta) {
    constexpr std::uint64_t kU32 = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint64_t kU64 = std::numeric_limits<std::uint64_t>::max();
    switch (field) {
        case 0:
            // The comma expression assigns and then yields true; an empty result returns false so
            // the caller stops on the cursor's recorded failure.
            if (const auto v = in.unsigned_integer("u32", kU32)) return meta.version = static_cast<std::uint32_t>(*v), true;
            return false;
        case 1:
            if (auto v = in.string("a string")) return meta.repo_name = std::move(*v), true;
            return false;
        case 2:
            // commit_hash also accepts JSON null, which is what the writer emits when it is
            // absent.
            if (auto v = in.nullable_string("a string")) return meta.commit_hash = std::move(*v), true;
            return false;
        default: {
            const auto v = in.unsigned_integer("u64", kU64);
            if (!v) return false;
            // Fields 3 to 6 share one u64 read and pick their target by field - 3, so field 5
            // (symbol_count) lands on targets[2]; both callers pass only indexes below
            // kKeys.size().
            std::uint64_t* targets[] = {&meta.created_at, &meta.file_count, &meta.symbol_count, &meta.index_size_bytes};
            *targets[field - 3] = *v;
            return true;
        }
    }
}

bool read_object(json::Cursor& in, IndexMeta& meta) {
    // One flag per known key, used both to reject a repeat and for the missing-field check at the
    // end.
    std::array<bool, kKeys.size()> seen{};
    if (!in.eat('}')) {
        while (true) {
            // peek returning '\0' is taken as end of input and gets the EOF message.
            if (in.peek() != '"') return in.fail(in.peek() == '\0' ? "EOF while parsing an object" : "key must be a string");
            // The position is taken before the key is read, so a duplicate is reported at the key
            // itself.
            const std::size_t key_at = in.position();
            const std::optional<std::string> key = in.string("a field name");
            if (!key) return false;
            if (!in.eat(':')) return in.fail(in.peek() == '\0' ? "EOF while parsing an object" : "expected `:`");
            std::size_t field = kKeys.size();
            for (std::size_t i = 0; i < kKeys.size(); ++i) {
                if (*key == kKeys[i]) field = i;
            }
            if (field == kKeys.size()) {
                // Unknown keys are skipped together with their whole value, whatever its shape.
                if (!in.skip_value()) return false;
            } else {
                if (seen[field]) return in.fail_at("duplicate field `" + *key + "`", key_at);
                seen[field] = true;
                if (!read_field(in, field, meta)) return false;
            }
            if (in.eat('}')) break;
            if (!in.eat(',')) return in.fail(in.peek() == '\0' ? "EOF while parsing an object" : "expected `,` or `}`");
            // After a comma only a key may follow; {"version":1,} fails here as a trailing comma.
            if (in.peek() == '}') return in.fail("trailing comma");
        }
    }
    // This also runs after the empty-object shortcut, so "{}" fails with missing field `version`,
    // the first key.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (!seen[i]) return in.fail("missing field `" + std::string(kKeys[i]) + "`");
    }
    return true;
}

bool read_array(json::Cursor& in, IndexMeta& meta) {
    const auto too_short = [&](std::size_t n) {
        return in.fail("invalid length " + std::to_string(n) + ", expected " + std::string(kStructName) +
                       " with 7 elements");
    };
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // Before each element after the first a comma is required; a close bracket in its place
        // means too few values, so [1,"r",null] reports invalid length 3.
        if (i > 0 && !in.eat(',')) {
            if (in.eat(']')) return too_short(i);
            return in.fail(in.peek() == '\0' ? "EOF while parsing a list" : "expected `,` or `]`");
        }
        // An empty array reports invalid length 0.
        if (i == 0 && in.eat(']')) return too_short(0);
        if (i > 0 && in.peek() == ']') return in.fail("trailing comma");
        if (!read_field(in, i, meta)) return false;
    }
    if (in.eat(']')) return true;
    // A comma after the seventh value means extra elements; any other character but ] is a syntax
    // error.
    if (in.peek() == ',') return in.fail("trailing characters in array: expected 7 elements");
    return in.fail(in.peek() == '\0' ? "EOF while parsing a list" : "expected `,` or `]`");
}

}  // namespace

std::string index_meta_json(const IndexMeta& meta) {
    std::string out;
    output::JsonWriter w(out);
    w.begin_object();
    w.member("version", meta.version);
    w.member("repo_name", std::string_view(meta.repo_name));
    w.key("commit_hash");
    if (meta.commit_hash) {
        w.value(std::string_view(*meta.commit_hash));
    } else {
        w.null();
    }
    w.member("created_at", meta.created_at);
    w.member("file_count", meta.file_count);
    w.member("symbol_count", meta.symbol_count);
    w.member("index_size_bytes", meta.index_size_bytes);
    w.end_object();
    return out;
}

std::variant<IndexMeta, json::JsonError> parse_index_meta(std::string_view text) {
    json::Cursor in(text);
    IndexMeta meta;
    bool ok = false;
    // The next character chooses the form: { reads an object, [ reads an array, the end of the
    // text gives the EOF error, and anything else gives an invalid-type error at its position.
    if (in.eat('{')) {
        ok = read_object(in, meta);
    } else if (in.eat('[')) {
        ok = read_array(in, meta);
    } else if (in.position() >= text.size()) {
        ok = in.fail("EOF while parsing a value");
    } else {
        const std::size_t at = in.position();
        const std::string found = in.describe_next();
        ok = in.fail_at("invalid type: " + found + ", expected " + std::string(kStructName), at);
    }
    // Anything left after the value makes the whole parse fail, even when the meta itself was
    // read.
    if (ok) ok = in.expect_end();
    if (!ok) return *in.error();
    return meta;
}

}  // namespace tarvelline::index
