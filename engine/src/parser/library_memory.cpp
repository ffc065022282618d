#include "parser/library_memory.hpp"

#include <malloc.h>
#include <tree_sitter/api.h>

#include <cstdio>
#include <cstdlib>

namespace tarvelline::parser {
namespace {

thread_local std::int64_t t_library_bytes = 0;

std::int64_t block_bytes(void* block) { return static_cast<std::int64_t>(::malloc_usable_size(block)); }

// The library cannot go on without the memory it asks for, and aborts as its
// own functions do. The file budgets (work_budget.hpp) stop a parse long
// before the memory of a process runs out.
[[noreturn]] void out_of_memory(std::size_t bytes) {
    std::fprintf(stderr, "tree-sitter failed to allocate %zu bytes\n", bytes);
    std::abort();
}

void* counted_malloc(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        if (bytes > 0) out_of_memory(bytes);
        return nullptr;
    }
    t_library_bytes += block_bytes(block);
    return block;
}

void* counted_calloc(std::size_t count, std::size_t bytes) {
    void* block = std::calloc(count, bytes);
    if (block == nullptr) {
        if (count > 0 && bytes > 0) out_of_memory(count * bytes);
        return nullptr;
    }
    t_library_bytes += block_bytes(block);
    return block;
}

void* counted_realloc(void* block, std::size_t bytes) {
    const std::int64_t before = block == nullptr ? 0 : block_bytes(block);
    void* moved = std::realloc(block, bytes);
    if (moved == nullptr) {
        if (bytes > 0) out_of_memory(bytes);
        t_library_bytes -= before;  // realloc(block, 0) freed it
        return nullptr;
    }
    t_library_bytes += block_bytes(moved) - before;
    return moved;
}

void counted_free(void* block) {
    if (block == nullptr) return;
    t_library_bytes -= block_bytes(block);
    std::free(block);
}

[[maybe_unused]] const bool g_installed = [] {
    ts_set_allocator(counted_malloc, counted_calloc, counted_realloc, counted_free);
    return true;
}();

}  // namespace

std::int64_t library_bytes_on_this_thread() { return t_library_bytes; }

}  // namespace tarvelline::parser
