#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "index/types.hpp"
#include "model/symbol.hpp"

// The JavaScript and TypeScript functions of one name that belong to objects
// of one name (`res.send`), split by where each object is defined, so that
// an object call finds those in its sight without trying each: a file of
// thousands of functions that each hold their own `res` stays linear.
namespace tarvelline::index {

class ObjectMembers {
public:
    // `ids` ascending, each with the scope of its object.
    ObjectMembers(const SymbolIndex& index, std::span<const std::uint32_t> ids,
                  std::span<const model::ObjectScope> scopes);

    // Every one, ascending.
    std::span<const std::uint32_t> all() const { return all_; }
    // Those of objects no function holds as its own, at the top level of
    // their file (`top`) or inside a function (`inner`); ascending.
    std::span<const std::uint32_t> top() const { return top_; }
    std::span<const std::uint32_t> inner() const { return inner_; }
    // Those of objects a function's own variable holds, ascending.
    std::span<const std::uint32_t> local() const { return local_; }
    // Of local(), those whose scope stands at the top level all the same
    // (only a damaged cache gives such), ascending.
    std::span<const std::uint32_t> local_top() const { return local_top_; }

    // A file's run of local(): [begin, end).
    struct FileRun {
        std::uint32_t file;
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::span<const FileRun> local_files() const { return local_files_; }

    // Into `out`, ascending: the local ones in `file` whose object's scope
    // holds the lines `span` or lies within them.
    void nesting(std::uint32_t file, const LineSpan& span, std::vector<std::uint32_t>& out) const;

private:
    struct Scoped {
        std::uint32_t file;
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t id;
    };
    // Appends the ids of scoped_[lo, hi) whose end is at least (`at_least`)
    // or at most `bound`, by a walk of the end extremes' tree.
    void report(std::size_t lo, std::size_t hi, std::uint32_t bound, bool at_least,
                std::vector<std::uint32_t>& out) const;

    std::vector<std::uint32_t> all_;
    std::vector<std::uint32_t> top_;
    std::vector<std::uint32_t> inner_;
    std::vector<std::uint32_t> local_;
    std::vector<std::uint32_t> local_top_;
    std::vector<FileRun> local_files_;
    std::vector<Scoped> scoped_;  // local ones by file, then first line of scope
    std::size_t leaves_ = 0;      // a power of two, at least scoped_.size()
    std::vector<std::uint32_t> max_end_;  // heap-ordered tree over scoped_ (leaves from leaves_)
    std::vector<std::uint32_t> min_end_;
};

}  // namespace tarvelline::index
