// The few fields of a Cargo.toml that import resolution reads.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "index/cargo_manifest.hpp"

using namespace tarvelline::index;

namespace {

// One table row: the manifest text and each field read_cargo_manifest should fill. Fields after
// package_name default to absent or empty, so a row lists only as many as it needs, in declaration
// order.
struct ManifestCase {
    const char* what;
    std::string text;
    std::optional<std::string> package_name;
    std::optional<std::string> lib_name = {};
    std::optional<std::string> lib_path = {};
    bool workspace = false;
    std::vector<std::string> members = {};
    std::vector<std::string> target_paths = {};
};

TEST(CargoManifest, FieldsTable) {
    // Only name under [package], or a top-level package.name, sets the package name. Only [lib]
    // sets lib name and path. Each [[bin]], [[test]], [[example]] and [[bench]] path goes to
    // target_paths in text order. Multi-line strings, arrays and inline tables are skipped as
    // values, so headers and keys inside them are never read.
    const ManifestCase cases[] = {
        {"package name", "[package]\nname = \"tokio\"\nversion = \"1.0\"\n", "tokio"},
        {"blanks, comments, literal string, quoted key", "  [ package ]  # the crate\n\"name\"='a-b' # x\n", "a-b"},
        {"dotted key at the top", "package.name = \"top\"\n[lib]\nname = \"l\"\npath = \"src/l.rs\"\n", "top", "l",
         "src/l.rs"},
        {"keys of other tables are not the package's; a target's path is read",
         "[dependencies]\nname = \"dep\"\n[package.metadata]\nname = \"meta\"\n[[bin]]\nname = \"b\"\npath = \"b.rs\"\n",
         std::nullopt, std::nullopt, std::nullopt, false, {}, {"b.rs"}},
        {"the path of each kind of target, not of other arrays of tables or of a multi-line string",
         "[[test]]\npath = 'it/main.rs'\n[[example]]\n\"path\" = \"ex/a.rs\"\n[[bench]]\npath = \"b/x.rs\"\n"
         "[[package.metadata.x]]\npath = \"no.rs\"\n[[bin]]\npath = \"\"\"\nml.rs\"\"\"\n[lib]\npath = \"src/l.rs\"\n",
         std::nullopt, std::nullopt, "src/l.rs", false, {}, {"it/main.rs", "ex/a.rs", "b/x.rs"}},
        {"an array of tables holds nothing read, the next table does",
         "[[bench]]\nname = \"x\"\n[lib]\npath = \"lib.rs\"\n", std::nullopt, std::nullopt, "lib.rs"},
        {"a multi-line string is no table and no key",
         "[package]\ndescription = \"\"\"\n[lib]\nname = \"fake\"\n\"\"\"\nname = \"real\"\n", "real"},
        {"a multi-line literal string too", "[package]\nreadme = '''\nname = \"fake\"\n'''\n", std::nullopt},
        {"values under an array of tables are skipped whole too",
         "[package]\nname = \"real\"\n[[bin]]\ndoc = \"\"\"\n[package]\nname = \"fake\"\n\"\"\"\nlist = [\n  [\"[lib]\"],\n]\n"
         "[lib]\nname = \"l\"\n",
         "real", "l"},
        {"arrays over lines, nested, with brackets in strings and comments",
         "[package]\nkeywords = [\n  \"[lib]\", # ]\n  [\"x\"],\n]\nname = \"k\"\n[features]\nfull = [\"a\"]\n", "k"},
        {"inline table skipped", "[package]\nmetadata = { name = \"fake\", list = [1, 2] }\nname = \"p\"\n", "p"},
        {"escapes: quote and backslash are read, others make the value absent",
         "[package]\nname = \"a\\\"b\\\\c\"\n[lib]\nname = \"x\\u0041\"\n", "a\"b\\c"},
        {"workspace members", "[workspace]\nmembers = [\n  \"tokio\",  # runtime\n  'crates/*',\n]\nexclude = [\"x\"]\n",
         std::nullopt, std::nullopt, std::nullopt, true, {"tokio", "crates/*"}},
        {"a table below the workspace opens it", "[workspace.dependencies]\nserde = \"1\"\n", std::nullopt,
         std::nullopt, std::nullopt, true},
        {"a dotted workspace key at the top", "workspace.members = [\"a\"]\n", std::nullopt, std::nullopt,
         std::nullopt, true, {"a"}},
        {"a package that names its workspace opens none", "[package]\nname = \"m\"\nworkspace = \"..\"\n", "m"},
        {"unclosed string, then a sound key", "[package]\nname = \"open\nname = \"shut\"\n", "shut"},
        {"garbage lines are skipped", "[package\nname = \"x\"\n= 5\n[package]\n.name = 1\nname = \"ok\"\n", "ok"},
        {"crlf line ends", "[package]\r\nname = \"crlf\"\r\n", "crlf"},
        {"empty text", "", std::nullopt},
    };
    for (const ManifestCase& c : cases) {
        // Attaches the row's description to any failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        const CargoManifest m = read_cargo_manifest(c.text);
        EXPECT_EQ(m.package_name, c.package_name);
        EXPECT_EQ(m.lib_name, c.lib_name);
        EXPECT_EQ(m.lib_path, c.lib_path);
        EXPECT_EQ(m.workspace, c.workspace);
        EXPECT_EQ(m.members, c.members);
        EXPECT_EQ(m.target_paths, c.target_paths);
    }
}

// Hostile manifests cost their length once and keep their bounds.
TEST(CargoManifest, HostileTextsAreBounded) {
    // The clock covers every hostile input below; the final check limits their total to five
    // seconds.
    const auto start = std::chrono::steady_clock::now();
    std::string members = "[workspace]\nmembers = [";
    for (int i = 0; i < 5000; ++i) {
        members += "\"m";
        members += std::to_string(i);
        members += "\",";
    }
    members += "]\n";
    // 5000 members here, and 5000 targets next, are each cut to kCargoMemberLimit entries.
    EXPECT_EQ(read_cargo_manifest(members).members.size(), kCargoMemberLimit);

    std::string targets;
    for (int i = 0; i < 5000; ++i) targets += "[[bin]]\npath = \"b" + std::to_string(i) + ".rs\"\n";
    EXPECT_EQ(read_cargo_manifest(targets).target_paths.size(), kCargoMemberLimit);

    // An array opened 500000 levels deep and never closed takes in the rest of the text, so the
    // later name is not read. The unclosed triple-quoted string after it does the same.
    const std::string deep = std::string("[package]\nx = ").append(500000, '[').append("\nname = \"inside\"\n");
    EXPECT_FALSE(read_cargo_manifest(deep).package_name.has_value());

    const std::string unclosed =
        std::string("[package]\nd = \"\"\"").append(500000, 'x').append("\nname = \"inside\"\n");
    EXPECT_FALSE(read_cargo_manifest(unclosed).package_name.has_value());

    // A name one byte longer than kCargoStringLimit leaves package_name absent.
    const std::string long_name =
        std::string("[package]\nname = \"").append(kCargoStringLimit + 1, 'n').append("\"\n");
    EXPECT_FALSE(read_cargo_manifest(long_name).package_name.has_value());

    // kCargoManifestLimit newlines make [package] start exactly at byte kCargoManifestLimit,
    // beyond what is read, so its name is never seen.
    const std::string late = std::string(kCargoManifestLimit, '\n').append("[package]\nname = \"late\"\n");
    EXPECT_FALSE(read_cargo_manifest(late).package_name.has_value());

    std::string headers;
    // 100000 headers with quoted dotted parts, none naming the workspace, must all parse within
    // the time bound and set no workspace.
    for (int i = 0; i < 100000; ++i) headers += "[a.\"b\".c]\nk = 'v'\n";
    EXPECT_FALSE(read_cargo_manifest(headers).workspace);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
