// The reader of file_cache.bin over arbitrary bytes, stamped with a fixed
// build identity. Checks, beyond the sanitizers (which also catch any
// allocation past the reader's memory bound through -rss_limit_mb):
//   - the reader over memory and the reader over a file agree on success and
//     on every entry;
//   - every failure has a message (what was decoded before it is dropped by
//     the loader, which checks the reader).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codec/reader.hpp"
#include "index/builder/file_cache.hpp"

using namespace tarvelline;
using namespace tarvelline::index;

namespace {

constexpr std::string_view kIdentity = "fuzz-identity";

void check(bool condition) {
    if (!condition) std::abort();
}

// An in-memory file holding `bytes`, positioned at its start.
int memory_file(std::string_view bytes) {
    static const int fd = ::memfd_create("file-cache-fuzz", MFD_CLOEXEC);
    check(fd >= 0);
    check(::ftruncate(fd, 0) == 0);
    check(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    check(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

bool same_entry(const CachedFile& a, const CachedFile& b) {
    if (a.content_hash != b.content_hash || a.language != b.language || a.digest != b.digest) return false;
    if (a.derived.references != b.derived.references || a.derived.qualifiers != b.derived.qualifiers ||
        a.derived.calls.size() != b.derived.calls.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.derived.calls.size(); ++i) {
        const SymbolCalls& x = a.derived.calls[i];
        const SymbolCalls& y = b.derived.calls[i];
        if (x.caller != y.caller || x.callees != y.callees) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    codec::Reader slice(file);
    const std::vector<CachedFile> from_memory = decode_file_cache(slice, kIdentity);
    codec::Reader from_fd(memory_file(file), file.size());
    const std::vector<CachedFile> from_file = decode_file_cache(from_fd, kIdentity);
    check(slice.ok() == from_fd.ok());
    if (!slice.ok()) {
        check(!slice.error()->text.empty() && !from_fd.error()->text.empty());
        return 0;
    }
    check(from_memory.size() == from_file.size());
    for (std::size_t i = 0; i < from_memory.size(); ++i) check(same_entry(from_memory[i], from_file[i]));
    return 0;
}
