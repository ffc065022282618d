#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/symbol.hpp"
#include "parser/language.hpp"

// The records of the symbol index: files with their imports, symbols, and the
// dependency graph between them. Files and symbols are numbered from 0 in list
// order, so an id is a position in its list. A loaded index is read-only.
namespace tarvelline::index {

using model::Visibility;

// The index's own language code (not parser::Language: another order, no F#,
// and unknown is a value). Stored by position.
enum class IndexLanguage : std::uint8_t {
    Rust, Python, JavaScript, TypeScript, Go, Java, C, Cpp, CSharp, Ruby, Bash,
    Php, Kotlin, Swift, Scala, Haskell, Elixir, Clojure, OCaml, Lua, R, Unknown,
};
inline constexpr std::uint32_t kIndexLanguageCount = 22;

// Kinds of an indexed symbol, in the index's own order. Stored by position.
enum class IndexSymbolKind : std::uint8_t {
    Function, Method, Class, Struct, Interface, Trait, Enum, Constant, Variable,
    Module, Import, Export, TypeAlias, Macro,
};
inline constexpr std::uint32_t kIndexSymbolKindCount = 14;
inline constexpr std::uint32_t kVisibilityCount = 4;

// Lines are 1-based and inclusive; columns are 0 wherever the build fills them.
struct LineSpan {
    std::uint32_t start_line = 0;
    std::uint16_t start_col = 0;
    std::uint32_t end_line = 0;
    std::uint16_t end_col = 0;

    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

struct Import {
    std::string source;                         // the module or path as written
    std::optional<std::uint32_t> resolved_file; // a file id; the build leaves it absent
    std::vector<std::string> items;             // the names of a Python "from m import a, b"; else empty
    LineSpan span;                              // the import's line as start and end
    bool is_external = false;                   // names an outside package

    friend bool operator==(const Import&, const Import&) = default;
};

using ContentHash = std::array<std::uint8_t, 32>;  // BLAKE3 of the file's text

struct IndexFile {
    std::uint32_t id = 0;                // position in SymbolIndex::files
    std::string path;                    // relative to the repository root
    IndexLanguage language = IndexLanguage::Unknown;
    ContentHash content_hash{};
    std::uint32_t symbols_start = 0;     // id of the file's first symbol
    std::uint32_t symbols_end = 0;       // one past its last; == start when none
    std::vector<Import> imports;
    std::uint32_t lines = 0;
    std::uint32_t tokens = 0;            // text bytes / 4

    friend bool operator==(const IndexFile&, const IndexFile&) = default;
};

struct IndexSymbol {
    std::uint32_t id = 0;                // position in SymbolIndex::symbols
    std::string name;
    IndexSymbolKind kind = IndexSymbolKind::Function;
    std::uint32_t file_id = 0;
    LineSpan span;
    std::optional<std::string> signature;
    std::optional<std::uint32_t> parent; // enclosing type or module of the same file
    Visibility visibility = Visibility::Public;
    std::optional<std::string> docstring;

    friend bool operator==(const IndexSymbol&, const IndexSymbol&) = default;
};

// Hashes text keys with SipHash under this process's random keys, so crafted
// names cannot pile up in one bucket. Accepts any text form for lookups.
struct KeyedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};

using FileIdsByPath = std::unordered_map<std::string, std::uint32_t, KeyedTextHash, std::equal_to<>>;
using SymbolIdsByName = std::unordered_map<std::string, std::vector<std::uint32_t>, KeyedTextHash, std::equal_to<>>;

inline constexpr std::uint32_t kIndexVersion = 1;

struct SymbolIndex {
    // Stored, in this order.
    std::uint32_t version = kIndexVersion;
    std::string repo_name;
    std::optional<std::string> commit_hash;
    std::uint64_t created_at = 0;        // seconds since the Unix epoch
    std::vector<IndexFile> files;
    std::vector<IndexSymbol> symbols;    // grouped by file, in file order

    // Not stored: made by rebuild_lookups after every build and load.
    FileIdsByPath file_ids_by_path;
    SymbolIdsByName symbol_ids_by_name;  // ids ascending under each name
};

// One edge (source, target) of the dependency graph.
using Edge = std::pair<std::uint32_t, std::uint32_t>;
using EdgeList = std::vector<Edge>;

// Flat edge lists in the order the build appended them; the *_by lists mirror
// their forward lists pair by pair. No adjacency index is kept.
struct DepGraph {
    EdgeList file_imports;          // (a, b): file a imports file b
    EdgeList symbol_references;     // (a, b): symbol a mentions symbol b
    EdgeList file_imported_by;      // (a, b): file a is imported by file b
    EdgeList symbol_referenced_by;  // (a, b): symbol a is mentioned by symbol b
    EdgeList symbol_calls;          // (a, b): symbol a calls symbol b
    EdgeList symbol_called_by;      // (a, b): symbol a is called by symbol b
    std::vector<float> file_pagerank;    // by file id
    std::vector<float> symbol_pagerank;  // by symbol id

    friend bool operator==(const DepGraph&, const DepGraph&) = default;
};

// The content of meta.json.
struct IndexMeta {
    std::uint32_t version = kIndexVersion;
    std::string repo_name;
    std::optional<std::string> commit_hash;
    std::uint64_t created_at = 0;
    std::uint64_t file_count = 0;
    std::uint64_t symbol_count = 0;
    std::uint64_t index_size_bytes = 0;  // index.bin plus graph.bin, as written

    friend bool operator==(const IndexMeta&, const IndexMeta&) = default;
};

// "function", "method", "class", "struct", "interface", "trait", "enum",
// "constant", "variable", "module", "import", "export", "type_alias", "macro".
std::string_view index_symbol_kind_name(IndexSymbolKind kind);

// "rust", "python", ..., "cpp", "csharp", ..., "r", "unknown".
std::string_view index_language_name(IndexLanguage language);

// The index kind of the same name as an extracted symbol's kind.
IndexSymbolKind index_symbol_kind_of(model::SymbolKind kind);

// The parser language of the same name; nothing for Unknown.
std::optional<parser::Language> parser_language_of(IndexLanguage language);

}  // namespace tarvelline::index
