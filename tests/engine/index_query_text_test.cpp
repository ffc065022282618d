// The text pieces of the index queries: kind and visibility names, the kind
// filter, the call-column heuristic and the source line cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "index/builder/core.hpp"
#include "index/call_column.hpp"
#include "index/kind_filter.hpp"
#include "index/source_lines.hpp"
#include "index/symbol_result.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::model::Visibility;
using tarvelline::test_support::TempDir;

namespace {

TEST(IndexNames, KindsAndVisibilities) {
    const std::vector<std::string_view> kinds{"function", "method",   "class",  "struct", "interface",
                                              "trait",    "enum",     "constant", "variable", "module",
                                              "import",   "export",   "type_alias", "macro"};
    // The numeric value of a kind maps to its name in the listed order, from 0 "function" to 13
    // "macro". Value 14, the first past the list, reads "unknown".
    for (std::uint32_t v = 0; v < kinds.size(); ++v) EXPECT_EQ(index_kind_name(v), kinds[v]) << v;
    EXPECT_EQ(index_kind_name(14), "unknown");
    EXPECT_EQ(index_visibility_name(Visibility::Public), "public");
    EXPECT_EQ(index_visibility_name(Visibility::Private), "private");
    EXPECT_EQ(index_visibility_name(Visibility::Protected), "protected");
    EXPECT_EQ(index_visibility_name(Visibility::Internal), "internal");
}

using Names = std::optional<std::vector<std::string>>;
// A list that is present but empty. In the cases below it behaves differently from std::nullopt.
const Names kEmpty = std::vector<std::string>{};

TEST(KindFilter, KeepsAndExcludesCaseInsensitively) {
    struct Case {
        Names kinds;
        Names exclude;
        const char* kind;
        bool passes;
    };
    // A kind passes when the keep list is absent or holds its name, and the exclude list does not.
    // Names compare without case and must match whole, so "type" does not match "type_alias".
    // Exclusion wins when a name is in both lists.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "function", true},
        {Names{{"FUNCTION"}}, std::nullopt, "function", true},
        {Names{{"Function"}}, std::nullopt, "method", false},
        {kEmpty, std::nullopt, "function", false},          // an empty keep list keeps nothing
        {std::nullopt, kEmpty, "function", true},           // an empty exclude list drops nothing
        {Names{{"function"}}, Names{{"function"}}, "function", false},
        {std::nullopt, Names{{"import"}}, "import", false},
        {std::nullopt, Names{{"call"}}, "import", true},       // a name of no kind excludes nothing
        {Names{{"type_alias"}}, std::nullopt, "type_alias", true},
        {Names{{"type"}}, std::nullopt, "type_alias", false},
        {Names{{"CLASS", "struct"}}, Names{{"enum"}}, "struct", true},
        {Names{{"ΣTRUCT"}}, std::nullopt, "σtruct", true},      // full Unicode lower-casing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindFilter(c.kinds, c.exclude).passes(c.kind), c.passes) << c.kind;
    }
    // The default filter keeps everything, but a filter with an empty keep list does not.
    EXPECT_TRUE(KindFilter().keeps_everything());
    EXPECT_FALSE(KindFilter(kEmpty, std::nullopt).keeps_everything());
}

TEST(FindCallColumn, TextCases) {
    struct Case {
        const char* line;
        const char* name;
        std::optional<std::uint32_t> column;
    };
    // Columns are byte offsets: "    result = validate(x)" has 4 spaces and "result = " before the
    // name, giving 13. The name must not follow a letter, digit or underscore, ASCII or not, and
    // must not follow a definition keyword such as def, fn, func or function. It must be followed
    // by "(", after optional white space or generic arguments.
    const Case cases[] = {
        {"    result = validate(x)", "validate", 13},
        {"validate(x)", "validate", 0},
        {"validate   (x)", "validate", 0},           // white space before the parenthesis
        {"validate\u3000(x)", "validate", 0},        // Unicode white space too
        {"validate.call()", "validate", std::nullopt},
        {"x = validate", "validate", std::nullopt},  // the line ends after the name
        {"revalidate(x)", "validate", std::nullopt},
        {"x.validate(y)", "validate", 2},
        {"def validate(x):", "validate", std::nullopt},
        {"fn validate(x) {", "validate", std::nullopt},
        {"func validate() {", "validate", std::nullopt},
        {"function  validate() {", "validate", std::nullopt},
        {"undef validate(x)", "validate", std::nullopt},  // plain suffix test
        {"myfn validate(x)", "validate", std::nullopt},
        {"def validate(x): return validate(x - 1)", "validate", 24},
        {"_validate(x)", "validate", std::nullopt},
        {"9validate(x)", "validate", std::nullopt},
        {"évalidate(x)", "validate", std::nullopt},    // a letter outside ASCII
        {"٣validate(x)", "validate", std::nullopt},    // an Arabic-Indic digit
        {"-validate(x)", "validate", 1},
        {"a a a(", "a a", 2},                          // overlapping occurrences are tried
        {"", "validate", std::nullopt},
        {"validate(x)", "", std::nullopt},
        {"ééé(", "éé", std::nullopt},                  // the overlapping try follows a letter
        {"éé.x; éé(1)", "éé", 8},                      // retried from the next character, not byte
        {"def éé(x); éé (y)", "éé", 13},
        // Generic arguments written right after the name.
        {"return Holder<T>(v);", "Holder", 7},
        {"let v = collect::<Vec<_>>();", "collect", 8},
        {"x = make<std::map<int, T*>>  (1);", "make", 4},
        {"Holder<T> MakeHolder(T v) {", "Holder", std::nullopt},  // a type, not a call
        {"if (a < b && c > (d))", "a", std::nullopt},
        {"if (a <b> (d))", "a", std::nullopt},                    // white space before "<"
        {"fn f<T>(x: T) {", "f", std::nullopt},                   // still a definition
        {"f<A<B<C<D<E<F<G<H>>>>>>>>(1)", "f", 0},                 // eight deep
        {"f<A<B<C<D<E<F<G<H<I>>>>>>>>>(1)", "f", std::nullopt},   // too deep to read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_call_column(c.line, c.name), c.column) << c.line << " / " << c.name;
    }
}

// A generic list left open at the end of the line is read on into next_line. The call counts only
// if that list closes straight into "(". The third argument here accepts every std::size_t. Column
// 8 is the byte offset of "relocate" after "  gold::".
TEST(FindCallColumn, GenericArgumentsOverTwoLines) {
    const auto any = [](std::size_t) { return true; };
    struct Case {
        const char* line;
        const char* next_line;
        std::optional<std::uint32_t> column;
    };
    const Case cases[] = {
        {"  gold::relocate<32, false, Target,", "      Classify>(symtab,", 8},
        {"  gold::relocate<32, false, Target,", "      Classify> x;", std::nullopt},
        {"  gold::relocate<32, false, Target,", "", std::nullopt},
        {"  gold::relocate<32, (false), Target,", "      Classify>(symtab,", std::nullopt},
        {"  if (relocate < limit &&", "      other > (x))", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_call_column(c.line, "relocate", any, c.next_line), c.column) << c.line << " / " << c.next_line;
    }
}

TEST(SafeRelativePath, RefusesWhatLeavesTheRoot) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Any path component that is exactly ".." is refused, wherever it sits, but "a..b" is an
    // ordinary name. The empty path, "<unknown>" and absolute paths are refused too.
    const Case cases[] = {
        {"src/a.py", true}, {"a.py", true},        {"./a.py", true},     {"a..b/c", true},
        {"", false},        {"<unknown>", false},  {"/etc/passwd", false}, {"../x", false},
        {"a/../b", false},  {"a/..", false},       {"..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_safe_relative_path(c.path), c.safe) << c.path;
    // A path with an embedded NUL is refused even though its visible parts look safe.
    EXPECT_FALSE(is_safe_relative_path(std::string_view("a\0b", 3)));
}

TEST(SourceLineCache, SplitsLinesAndKeepsThem) {
    TempDir dir;
    // "\r\n" ends a line like "\n". A final line with no newline is kept, and a trailing newline
    // adds no empty last line, as "x\n" giving {"x"} shows.
    dir.write("src/a.py", "one\r\ntwo\n\nfour");
    dir.write("b.txt", "x\n");
    dir.write("empty.txt", "");
    dir.write("bad.txt", "\xff\xfe");
    SourceLineCache cache(dir.str(), kDefaultIndexMaxFileSize);
    const auto* a = cache.lines("src/a.py");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, (std::vector<std::string_view>{"one", "two", "", "four"}));
    EXPECT_EQ(cache.lines("src/a.py"), a);  // read once, kept
    EXPECT_EQ(*cache.lines("b.txt"), (std::vector<std::string_view>{"x"}));
    EXPECT_TRUE(cache.lines("empty.txt")->empty());
    // An unreadable file and a missing one both give null.
    EXPECT_EQ(cache.lines("bad.txt"), nullptr);
    EXPECT_EQ(cache.lines("missing.txt"), nullptr);
    dir.write("missing.txt", "late");  // a failure is not cached
    ASSERT_NE(cache.lines("missing.txt"), nullptr);
}

TEST(SourceLineCache, ReadsNothingOutsideTheRoot) {
    TempDir outside;
    outside.write("secret.txt", "secret\n");
    TempDir dir;
    const std::filesystem::path root = dir.path() / "repo";
    dir.write("repo/inside.txt", "inside\n");
    dir.write("sibling.txt", "sibling\n");
    std::filesystem::create_symlink(outside.path() / "secret.txt", root / "abs_link.txt");
    std::filesystem::create_symlink("../sibling.txt", root / "rel_link.txt");
    std::filesystem::create_symlink(outside.path(), root / "dir_link");
    std::filesystem::create_symlink("inside.txt", root / "inner_link.txt");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    dir.write("repo/<unknown>", "sentinel\n");

    SourceLineCache cache(root.string(), kDefaultIndexMaxFileSize);
    // Each of these would reach a file outside the root or one that is not a regular file: an
    // absolute path, a path climbing with "..", a symlink to a file or a directory outside, a
    // fifo, and "<unknown>" even though a file of that name exists inside.
    for (const std::string& path : {(outside.path() / "secret.txt").string(), std::string("../sibling.txt"),
                                   std::string("abs_link.txt"), std::string("rel_link.txt"),
                                   std::string("dir_link/secret.txt"), std::string("fifo"),
                                   std::string("<unknown>"), std::string("sub/../../sibling.txt")}) {
        EXPECT_EQ(cache.lines(path), nullptr) << path;
    }
    // A link that stays inside the root is an ordinary way to name a file there.
    ASSERT_NE(cache.lines("inner_link.txt"), nullptr);
    EXPECT_EQ(*cache.lines("inner_link.txt"), (std::vector<std::string_view>{"inside"}));
}

TEST(SourceLineCache, PrefetchReadsTheSameFilesUnderTheSameRules) {
    TempDir outside;
    outside.write("secret.txt", "secret\n");
    TempDir dir;
    dir.write("a.txt", "a1\na2\n");
    dir.write("b.txt", "b1");
    std::filesystem::create_symlink(outside.path() / "secret.txt", dir.path() / "link.txt");
    SourceLineCache cache(dir.str(), kDefaultIndexMaxFileSize);
    const auto* b = cache.lines("b.txt");
    // Prefetch refuses the same paths that lines refuses and takes duplicate entries without
    // trouble. A file that was already read keeps the same pointer.
    cache.prefetch({"a.txt", "b.txt", "link.txt", "../secret.txt", "missing.txt", "a.txt"});
    EXPECT_EQ(cache.lines("b.txt"), b);  // an entry already read stays as it was
    ASSERT_NE(cache.lines("a.txt"), nullptr);
    EXPECT_EQ(*cache.lines("a.txt"), (std::vector<std::string_view>{"a1", "a2"}));
    EXPECT_EQ(cache.lines("link.txt"), nullptr);
    EXPECT_EQ(cache.lines("../secret.txt"), nullptr);
    EXPECT_EQ(cache.lines("missing.txt"), nullptr);
}

TEST(SourceLineCache, EmptyRootIsTheWorkingDirectory) {
    TempDir dir;
    dir.write("w.txt", "here\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // An empty root resolves paths against the current directory. The previous directory is
    // restored before any assertion, so a failing check does not leave the process inside the
    // temporary directory.
    SourceLineCache cache("", kDefaultIndexMaxFileSize);
    const auto* lines = cache.lines("w.txt");
    std::filesystem::current_path(previous);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(*lines, (std::vector<std::string_view>{"here"}));
}

}  // namespace
