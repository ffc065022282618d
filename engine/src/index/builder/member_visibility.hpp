#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/types.hpp"
#include "model/symbol.hpp"

namespace tarvelline::index {

// Which callers may name a function, as its language sees it: a Rust
// function or method without `pub` only callers of its own crate target
// (a trait's functions, and those of an impl of a trait, are as open as the
// trait); a `private` Java, Kotlin or C# function or method only callers of
// its own file, and a C# method of a `partial` type callers of every file
// that declares a part of that type (FileDerivations::partial_types). Every
// other symbol is open to every caller. The call graph drops the hidden ones
// from a call's candidates before it picks among them.
//
// Read-only after construction: many workers may ask at once.
class MemberVisibility {
public:
    // `rust_targets` holds, per file, the number of its Rust crate target
    // (QualifiedCallTargets::rust_targets), UINT32_MAX for none; a Rust
    // function of no crate target is open. Both spans must outlive the object.
    MemberVisibility(const SymbolIndex& index, std::span<const FileDerivations> derived,
                     std::span<const std::uint32_t> rust_targets);

    // The candidates (ascending) that a call written in file `caller_file`
    // may name: `candidates` itself when it hides none of them, else those
    // it shows, copied into `kept`.
    std::span<const std::uint32_t> visible(std::span<const std::uint32_t> candidates, std::uint32_t caller_file,
                                           std::vector<std::uint32_t>& kept) const;

private:
    enum class Scope : std::uint8_t { Open, Crate, File, PartialType };

    bool shows(std::uint32_t symbol, std::uint32_t caller_file) const;

    const SymbolIndex& index_;
    std::span<const std::uint32_t> rust_targets_;
    std::vector<Scope> scopes_;          // per symbol
    std::vector<bool> name_narrowed_;    // per symbol: whether a symbol of its name has a scope that is not Open
    // Each partial type's full name numbered once: (symbol of Scope::PartialType,
    // its type's number) and (file, number of a type it declares a part of), sorted.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> member_types_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> file_types_;
};

// Whether `callee` is called on Python's `self` or `cls` (the caller's own
// instance or class), and whether on nothing else (neither bare nor on
// another receiver).
bool called_on_own_class(const model::CalledName& callee, IndexLanguage language);
bool called_only_on_own_class(const model::CalledName& callee);

// What `self.name()` or `cls.name()` written in method `caller` stands for:
// the first of `named` (the symbols bearing the name, ascending) that is a
// method of the caller's class or a class written inside it. Nothing when
// the caller is no method of a class or the class holds no such symbol.
std::optional<std::uint32_t> own_class_member(const SymbolIndex& index, std::uint32_t caller,
                                              std::span<const std::uint32_t> named);

}  // namespace tarvelline::index
