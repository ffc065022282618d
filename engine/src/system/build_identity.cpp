/*
 * Reads the GNU build ID of the loaded object that holds this code, straight from memory.
 * find_build_identity takes the address of one of its own functions and walks the loaded objects
 * with dl_iterate_phdr. visit_object picks the object whose PT_LOAD segment covers that address
 * and scans its PT_NOTE segments with build_id_note. build_identity keeps the result in a
 * ProcessValue, so the walk runs once per process.
 */
#include "system/build_identity.hpp"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "system/fork_guard.hpp"

namespace tarvelline::system {
namespace {

struct Search {
    std::uintptr_t address = 0;  // an address inside the object sought
    std::string hex;
};

// Rounds up to a multiple of 4, as note fields are padded: 5 gives 8, 8 stays 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The NT_GNU_BUILD_ID note of one PT_NOTE segment, as hex; empty when absent.
std::string build_id_note(const unsigned char* notes, std::size_t size) {
    std::size_t pos = 0;
    while (pos + sizeof(ElfW(Nhdr)) <= size) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + pos, sizeof header);
        const std::size_t name_at = pos + sizeof header;
        const std::size_t desc_at = name_at + align4(header.n_namesz);
        const std::size_t next = desc_at + align4(header.n_descsz);
        // Stops at a note whose descriptor would run past the segment; the name lies before
        // desc_at, so it is inside too.
        if (desc_at > size || header.n_descsz > size - desc_at) return {};
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(notes + name_at, "GNU", 4) == 0 && header.n_descsz > 0) {
            static constexpr char kDigits[] = "0123456789abcdef";
            std::string hex;
            for (std::size_t i = 0; i < header.n_descsz; ++i) {
                // Two digits per byte, high nibble first: 0x3f gives "3f".
                hex.push_back(kDigits[notes[desc_at + i] >> 4]);
                hex.push_back(kDigits[notes[desc_at + i] & 0xF]);
            }
            return hex;
        }
        pos = next;
    }
    return {};
}

int visit_object(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Subtracting first avoids overflowing start + p_memsz.
        holds = search->address >= start && search->address - start < segment.p_memsz;
    }
    if (!holds) return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && search->hex.empty(); ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        search->hex = build_id_note(reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr),
                                    segment.p_memsz);
    }
    // A nonzero return ends the walk; hex stays empty when the object has no build-ID note.
    return 1;  // the object is found: stop
}

std::string find_build_identity() {
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(&find_build_identity);
    dl_iterate_phdr(visit_object, &search);
    return search.hex;
}

}  // namespace

const std::string& build_identity() {
    static ProcessValue<std::string> identity;
    return identity.get(find_build_identity);
}

}  // namespace tarvelline::system
