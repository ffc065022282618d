#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "glob/glob.hpp"

namespace tarvelline::glob {

// Many globs tested together: true when any of them matches. Globs that
// amount to a name test (exact paths, "**/name", "dir/**", "**/dir/**",
// "*.ext", "*.min.js") are answered by one hash lookup per path component and
// one for the text's last extension; the rest are matched one by one. Same
// answers as testing each glob in turn.
class GlobSet {
public:
    void add(Glob glob);
    bool matches_any(std::string_view text) const;
    std::size_t size() const noexcept { return count_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using NameMap = std::unordered_map<std::string, V, Hash, std::equal_to<>>;

    enum ComponentRole : std::uint8_t { kLast = 1, kFirstDir = 2, kAnyDir = 4 };

    NameMap<char> exact_;
    NameMap<std::uint8_t> components_;            // name -> roles in which it matches
    NameMap<std::vector<std::string>> suffixes_;  // text after the last '.' -> endings
    std::vector<Glob> others_;
    std::size_t count_ = 0;
};

}  // namespace tarvelline::glob
