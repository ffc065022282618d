// Both compact readers over index.bin and graph.bin bytes. The first input
// byte picks the record (even: SymbolIndex, odd: DepGraph); the rest is the
// file. Checks, beyond the sanitizers:
//   - the reader over memory and the reader over a file agree on success;
//   - every failure has a message;
//   - what decodes encodes to no more bytes than the input, which decode to
//     the same record, and the lookups of a decoded index stay within its lists.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "index/lookups.hpp"
#include "index/record_codec.hpp"

using namespace tarvelline;
using namespace tarvelline::index;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// An in-memory file holding `bytes`, positioned at its start.
int memory_file(std::string_view bytes) {
    static const int fd = ::memfd_create("index-codec-fuzz", MFD_CLOEXEC);
    check(fd >= 0);
    check(::ftruncate(fd, 0) == 0);
    check(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    check(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

// Crafted ids need not match positions; the lookups must still stay inside the lists.
void touch_lookups(SymbolIndex& index) {
    rebuild_lookups(index);
    const IndexSymbol* first = index.symbols.data();
    const IndexSymbol* end = first + index.symbols.size();
    for (std::uint32_t id = 0; id <= index.files.size(); ++id) {
        const auto symbols = symbols_of_file(index, id);
        check(symbols.empty() || (symbols.data() >= first && symbols.data() + symbols.size() <= end));
    }
    for (const IndexSymbol& symbol : index.symbols) {
        for (const IndexSymbol* found : symbols_by_name(index, symbol.name)) check(found >= first && found < end);
    }
}

template <class Record, class Decode, class Encode>
void round_trip(std::string_view file, Decode decode, Encode encode, bool is_index) {
    codec::Reader slice(file);
    Record from_memory = decode(slice);
    codec::Reader from_fd(memory_file(file), file.size());
    const Record from_file = decode(from_fd);
    check(slice.ok() == from_fd.ok());
    if (!slice.ok()) {
        check(!slice.error()->text.empty() && !from_fd.error()->text.empty());
        return;
    }
    codec::Writer out;
    encode(out, from_memory);
    const std::string& encoded = out.pending();
    check(encoded.size() <= file.size());
    codec::Reader again(encoded);
    const Record decoded_again = decode(again);
    again.expect_end();
    check(again.ok());
    if constexpr (std::is_same_v<Record, DepGraph>) {
        // NaN scores never compare equal: compare the bytes instead.
        codec::Writer twice;
        encode(twice, decoded_again);
        check(twice.pending() == encoded);
    } else {
        check(decoded_again.files == from_memory.files && decoded_again.symbols == from_memory.symbols);
        check(from_file.files == from_memory.files && from_file.symbols == from_memory.symbols);
        if (is_index) touch_lookups(from_memory);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        round_trip<SymbolIndex>(file, decode_symbol_index, encode_symbol_index, true);
    } else {
        round_trip<DepGraph>(file, decode_dep_graph, encode_dep_graph, false);
    }
    return 0;
}
