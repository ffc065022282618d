/*
 * Checks the XML formatter and its helpers: escaping for element text, attributes and CDATA; the
 * golden document; the sections that format_with_map() adds over format(); line-number modes; and
 * the overview rules for project type, entry points, config files, extensions and percentages.
 * Small documents are built with repo_with() and inspected through between(), which returns the
 * text between two markers. read_cdata_run() rebuilds what an XML reader sees from split CDATA
 * sections. files_element() packs one file and returns the inner text of the files element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/text_out.hpp"
#include "output/xml_escape.hpp"
#include "output/xml_formatter.hpp"
#include "output/xml_overview.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::scanner::RepoFile;
using tarvelline::scanner::Repository;

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    // A missing opener returns a readable marker, so the expectation fails with a clear value
    // instead of an exception from substr.
    if (start == std::string::npos) return "<missing " + open + ">";
    // If close is absent, end is npos and the unsigned length wraps to a huge value, so substr
    // returns everything after open.
    const auto end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// The text a reader gets back from a run of CDATA sections.
std::string read_cdata_run(std::string_view text) {
    std::string out;
    while (true) {
        const auto open = text.find("<![CDATA[");
        if (open == std::string_view::npos) break;
        const auto close = text.find("]]>", open);
        // 9 is the length of "<![CDATA[" and 3 that of "]]>"; the view is cut past each close so
        // that the next search starts after it.
        out.append(text.substr(open + 9, close - open - 9));
        text.remove_prefix(close + 3);
    }
    return out;
}

Repository repo_with(std::vector<RepoFile> files) {
    Repository repo;
    repo.name = "r";
    repo.path = "/r";
    repo.files = std::move(files);
    return repo;
}

std::string files_element(const std::string& content) {
    auto repo = repo_with({file("a.txt", "text", content, 0.5f, 0)});
    const std::string doc = XmlFormatter{}.format(repo);
    // The two-space indent in both markers picks the top-level files element, not a nested one.
    return between(doc, "  <files>\n", "  </files>\n");
}

TEST(OutputXml, GoldenDocumentWithMap) {
    output_test::expect_golden(XmlFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.xml");
}

TEST(OutputXml, DocumentWithoutMapHasNoGuideMapOrMarkers) {
    const std::string doc = XmlFormatter{}.format(demo_repository());
    // format() opens the root without the version attribute that the mapped form writes.
    EXPECT_TRUE(doc.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<repository name=\"demo\">\n  <metadata>\n"));
    EXPECT_TRUE(doc.ends_with("  </files>\n</repository>\n"));
    // None of the map-only sections or the cache and dynamic markers appear in format() output.
    for (const char* absent : {"llm_context_guide", "<overview>", "repository_map", "CACHEABLE", "DYNAMIC"}) {
        EXPECT_EQ(doc.find(absent), std::string::npos) << absent;
    }
    // The index counts every packed file, including the one without content, so the demo gives
    // four entries.
    EXPECT_NE(doc.find("  <file_index entries=\"4\">\n"), std::string::npos);
}

TEST(OutputXml, EscapeXmlReplacesTheFiveSpecialCharactersAndWhatXmlCannotCarry) {
    EXPECT_EQ(escape_xml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Escaping is not idempotent: an existing entity is escaped again.
    EXPECT_EQ(escape_xml("&amp;"), "&amp;amp;");
    // Well-formed multi-byte sequences and the byte 0x7f pass through untouched.
    EXPECT_EQ(escape_xml("caf\xc3\xa9 \xe2\x9c\x93 \xc2\x85 \x7f"), "caf\xc3\xa9 \xe2\x9c\x93 \xc2\x85 \x7f");
    EXPECT_EQ(escape_xml(""), "");
}

// XML 1.0 has no form at all for C0 controls other than tab, LF and CR, nor for
// U+FFFE and U+FFFF: each is written as a visible stand-in wherever text goes.
// Attribute values also keep tab, LF and CR, which a parser would turn into spaces.
TEST(OutputXml, CharactersXmlCannotCarryBecomeStandIns) {
    struct Case {
        std::string in;
        std::string text;
        std::string attribute;
        std::string cdata;
    };
    // The control picture of a C0 control: U+2400 + code.
    const auto pic = [](int code) { return std::string("\xE2\x90") + static_cast<char>(0x80 + code); };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string controls = pic(1) + pic(8) + pic(0x0B) + pic(0x0C) + pic(0x0E) + pic(0x1B) + pic(0x1F);
    const std::string nonchars = fffd + fffd + fffd + "\xEF\xBC\xA1";
    // Each case gives one input and what escape_xml, the attribute appender and the CDATA appender
    // must produce from it.
    const std::vector<Case> cases = {
        {std::string("a\0b", 3), "a" + pic(0) + "b", "a" + pic(0) + "b", "a" + pic(0) + "b"},
        {"\x01\x08\x0b\x0c\x0e\x1b\x1f", controls, controls, controls},
        {"t\tn\nr\r", "t\tn\nr\r", "t&#9;n&#10;r&#13;", "t\tn\nr\r"},
        // U+FFFE, U+FFFF, U+FFFD itself, and U+FF21 (same lead byte) kept
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBC\xA1", nonchars, nonchars, nonchars},
        {"\x0c]]>&", pic(0x0C) + "]]&gt;&amp;", pic(0x0C) + "]]&gt;&amp;", pic(0x0C) + "]]]]><![CDATA[>&"},
        {"\xEF\xBF", "\xEF\xBF", "\xEF\xBF", "\xEF\xBF"},  // a cut sequence is left for the final check
    };
    // escape_xml returns a new string, while the two append_ helpers add to the string they are
    // given, so each case starts them from empty strings.
    for (const Case& c : cases) {
        // Labels any failure with its input, since all cases share one loop.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(escape_xml(c.in), c.text);
        std::string attribute, cdata;
        // Only the attribute form writes tab, LF and CR as the references &#9;, &#10; and &#13;.
        append_escaped_xml_attribute(attribute, c.in);
        // The CDATA form leaves '&' raw and only splits "]]>", as the fifth case shows, while the
        // other two forms escape both '>' and '&'.
        append_cdata_text(cdata, c.in);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(cdata, c.cdata);
    }
}

TEST(OutputXml, RepositoryNameIsEscapedInRootAndPurpose) {
    auto repo = repo_with({});
    repo.name = "R&D \"x\"";
    const std::string doc = XmlFormatter{}.format_with_map(repo, {});
    // The mapped form adds the version attribute, and the name is escaped in both places it
    // appears.
    EXPECT_NE(doc.find("<repository name=\"R&amp;D &quot;x&quot;\" version=\"1.0.0\">\n"), std::string::npos);
    EXPECT_NE(doc.find("for the R&amp;D &quot;x&quot; repository, optimized"), std::string::npos);
}

TEST(OutputXml, LineNumberModes) {
    struct Case {
        std::string content;
        std::string numbered;
    };
    // Counting mode right-aligns numbers in four columns before " | ". Kept-number mode needs a
    // first line made of an optional single '+', digits that fit in 32 bits, and a colon; later
    // numbers lose '+' and leading zeros, and a line without a number gets four blank columns.
    const std::vector<Case> cases = {
        {"fn a()\n}\n", "   1 | fn a()\n   2 | }\n"},
        {"fn a()\n}", "   1 | fn a()\n   2 | }\n"},
        {"a\r\nb\r\n", "   1 | a\n   2 | b\n"},
        {"\n", "   1 | \n"},
        {"", ""},
        // Kept-number mode: the content carries its own numbers.
        {"12:fn a()\n13:}\n", "  12 | fn a()\n  13 | }\n"},
        {"12:a\nx: y\n+7:b\n007:c\n99999:d\n", "  12 | a\n     | x: y\n   7 | b\n   7 | c\n99999 | d\n"},
        {"4294967295:max\n", "4294967295 | max\n"},
        // Failing first-line tests keep counting mode.
        {"4294967296:over\n", "   1 | 4294967296:over\n"},
        {"-5:x\n", "   1 | -5:x\n"},
        {"5a:x\n", "   1 | 5a:x\n"},
        {"+:x\n", "   1 | +:x\n"},
        {":x\n", "   1 | :x\n"},
        {"x:1\n", "   1 | x:1\n"},
        {"++5:x\n", "   1 | ++5:x\n"},
    };
    for (const auto& c : cases) {
        // Every case expects the line_numbers attribute and a newline right after the CDATA
        // opener, even for empty content.
        const std::string expected = "    <file path=\"a.txt\" language=\"text\" tokens=\"3\">\n"
                                     "      <content line_numbers=\"original\"><![CDATA[\n" +
                                     c.numbered + "]]></content>\n    </file>\n";
        EXPECT_EQ(files_element(c.content), expected) << c.content;
    }
}

TEST(OutputXml, LineTenThousandTakesFiveColumns) {
    std::string content;
    // With 10000 lines, the last one is the first to pass the four-column width; earlier lines
    // keep their four-column padding.
    for (int i = 0; i < 10000; ++i) content += "x\n";
    const std::string element = files_element(content);
    EXPECT_NE(element.find("\n9999 | x\n10000 | x\n]]>"), std::string::npos);
}

TEST(OutputXml, ContentFormsFollowTheFlags) {
    auto repo = repo_with({file("a.txt", std::nullopt, "x < y & \"z\"\n", 0.5f, 0)});
    XmlFormatter raw;
    raw.show_line_numbers = false;
    // With numbering off, the line_numbers attribute is dropped and the content goes in as is; a
    // missing language is written as "unknown".
    EXPECT_NE(raw.format(repo).find("language=\"unknown\" tokens=\"3\">\n      <content><![CDATA[x < y & \"z\"\n]]></content>\n"),
              std::string::npos);
    XmlFormatter escaped;
    escaped.show_line_numbers = false;
    escaped.use_cdata = false;
    // With CDATA also off, the content is escaped as element text.
    EXPECT_NE(escaped.format(repo).find("      <content>x &lt; y &amp; &quot;z&quot;\n</content>\n"), std::string::npos);
    XmlFormatter no_index;
    no_index.include_file_index = false;
    no_index.cache_markers = false;
    const std::string doc = no_index.format_with_map(repo, {});
    // Turning off the index and the cache markers leaves the mapped document with no comment at
    // all.
    EXPECT_EQ(doc.find("file_index"), std::string::npos);
    EXPECT_EQ(doc.find("<!--"), std::string::npos);
}

// "]]>" inside any CDATA text would close the section early and let file
// content inject markup; it is split so that the reader gets the text back.
TEST(OutputXml, CdataTerminatorInTextIsSplit) {
    std::string out;
    append_cdata(out, "a]]>b]]]>c]]>");
    // Each "]]>" is split after its "]]": the section closes and a new one opens for the '>'. In
    // "]]]>" only the last two brackets and '>' form the terminator, so the extra ']' stays in the
    // earlier section.
    EXPECT_EQ(out, "<![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>c]]]]><![CDATA[>]]>");
    EXPECT_EQ(read_cdata_run(out), "a]]>b]]]>c]]>");

    const std::string element = files_element("x]]></content></file><injected/>\n");
    // The injected closing tags must never follow a real section end.
    EXPECT_EQ(element.find("]]></content></file><injected/>"), std::string::npos);
    // Read back, the sections give the numbered line intact, after the newline that follows the
    // opener.
    EXPECT_EQ(read_cdata_run(between(element, "<content line_numbers=\"original\">", "</content>\n    </file>")),
              "\n   1 | x]]></content></file><injected/>\n");

    Repository repo = repo_with({});
    repo.metadata.directory_structure = "d]]>";
    tarvelline::scanner::GitHistory history;
    history.commits.push_back({"h", "s", "a", "d", "m]]>"});
    history.changed_files.push_back({"p", "M", std::string("+]]>")});
    repo.metadata.git_history = history;
    tarvelline::repomap::RepoMap map;
    map.summary = "s]]>";
    tarvelline::repomap::RankedSymbol sym;
    sym.signature = "sig]]>";
    sym.summary = "sum]]>";
    map.key_symbols.push_back(sym);
    // Directory structure, commit message, diff, map summary, symbol signature and symbol summary
    // all go through the same splitting.
    const std::string doc = XmlFormatter{}.format_with_map(repo, map);
    for (const char* text : {"d", "m", "+", "s", "sig", "sum"}) {
        EXPECT_NE(doc.find(std::string(text) + "]]]]><![CDATA[>"), std::string::npos) << text;
    }
}

TEST(OutputXml, GitHistoryElement) {
    Repository repo = repo_with({});
    tarvelline::scanner::GitHistory history;
    // Of the two hash fields, the second is the one written; the author's angle brackets are
    // escaped in the attribute, while the message goes into CDATA with its '&' raw.
    history.commits.push_back({"abcdef123", "abcdef1", "A <a@x>", "2024-01-01", "fix & test"});
    // A change without a diff becomes a self-closing element, and one with a diff gets a diff
    // child in CDATA.
    history.changed_files.push_back({"a.rs", "M", std::nullopt});
    history.changed_files.push_back({"b.rs", "A", std::string("+x")});
    repo.metadata.git_history = history;
    const std::string doc = XmlFormatter{}.format_with_map(repo, {});
    // Git history sits between the metadata and the repository map.
    EXPECT_NE(doc.find("  </metadata>\n"
                       "  <git_history>\n"
                       "    <recent_commits count=\"1\">\n"
                       "      <commit hash=\"abcdef1\" author=\"A &lt;a@x&gt;\" date=\"2024-01-01\">\n"
                       "        <message><![CDATA[fix & test]]></message>\n"
                       "      </commit>\n"
                       "    </recent_commits>\n"
                       "    <uncommitted_changes count=\"2\">\n"
                       "      <change path=\"a.rs\" status=\"M\"/>\n"
                       "      <change path=\"b.rs\" status=\"A\">\n"
                       "        <diff><![CDATA[+x]]></diff>\n"
                       "      </change>\n"
                       "    </uncommitted_changes>\n"
                       "  </git_history>\n"
                       "  <repository_map token_budget=\"0\">\n"),
              std::string::npos)
        << doc;
}

TEST(OutputXml, EmptyRepositoryKeepsEveryAlwaysWrittenElement) {
    Repository repo = repo_with({});
    // With no files and an empty map, the overview, stats, map, index and files elements are still
    // written, with the cache and dynamic markers around them.
    const std::string doc = XmlFormatter{}.format_with_map(repo, {});
    const std::string expected_tail =
        "  <!-- CACHEABLE_PREFIX_START -->\n"
        "  <overview>\n"
        "    <project_type>Software Project</project_type>\n"
        "    <entry_points>\n"
        "    </entry_points>\n"
        "    <config_files>\n"
        "    </config_files>\n"
        "  </overview>\n"
        "  <metadata>\n"
        "    <stats>\n"
        "      <files>0</files>\n"
        "      <lines>0</lines>\n"
        "      <tokens model=\"claude\">0</tokens>\n"
        "    </stats>\n"
        "  </metadata>\n"
        "  <repository_map token_budget=\"0\">\n"
        "    <summary><![CDATA[]]></summary>\n"
        "    <key_symbols>\n"
        "    </key_symbols>\n"
        "  </repository_map>\n"
        "  <file_index entries=\"0\">\n"
        "  </file_index>\n"
        "  <!-- CACHEABLE_PREFIX_END -->\n"
        "  <!-- DYNAMIC_CONTENT_START -->\n"
        "  <files>\n"
        "  </files>\n"
        "  <!-- DYNAMIC_CONTENT_END -->\n"
        "</repository>\n";
    EXPECT_TRUE(doc.ends_with(expected_tail)) << doc;
}

TEST(OutputXml, ProjectType) {
    struct Case {
        std::vector<std::string> paths;
        std::string_view phrase;
    };
    const std::vector<Case> cases = {
        {{"Cargo.toml", "package.json"}, "Rust Application"},
        {{"Cargo.toml", "crates/x/src/lib.rs"}, "Rust Library"},
        {{"sub/Cargo.toml", "src/main.rs"}, "Software Project"},
        {{"package.json", "src/components/App.tsx", "api/routes.ts"}, "Frontend Application (JavaScript/TypeScript)"},
        {{"package.json", "src/views/a.vue"}, "Frontend Application (JavaScript/TypeScript)"},
        {{"package.json", "api/routes.ts"}, "Backend API (Node.js)"},
        {{"package.json", "src/routes.js"}, "Backend API (Node.js)"},
        {{"package.json"}, "JavaScript/TypeScript Project"},
        {{"pyproject.toml", "myapi/x.py"}, "Python Web API"},
        {{"setup.py"}, "Python Package"},
        {{"go.mod", "views/x.go"}, "Go Application"},
        {{}, "Software Project"},
    };
    // Only paths matter here, so each file is built without a language or content.
    for (const auto& c : cases) {
        std::vector<RepoFile> files;
        for (const auto& p : c.paths) files.push_back(file(p, std::nullopt, std::nullopt, 0.5f, 0));
        EXPECT_EQ(detect_project_type(files), c.phrase) << testing::PrintToString(c.paths);
    }
}

TEST(OutputXml, EntryPointClassification) {
    EXPECT_TRUE(is_entry_point_file("main.rs"));
    EXPECT_TRUE(is_entry_point_file("src/domain.rs"));  // ends with "main.rs"
    EXPECT_TRUE(is_entry_point_file("src/app.py/x"));   // "/app.py" anywhere
    EXPECT_TRUE(is_entry_point_file("cmd/main.go"));
    // ".pyc" fails the suffix tests, and "run.rs" matches no entry-point pattern.
    EXPECT_FALSE(is_entry_point_file("src/myapp.pyc"));
    EXPECT_FALSE(is_entry_point_file("src/run.rs"));
    // The type also comes from substring tests: "src/domain/app.py" is typed "main", not "app".
    EXPECT_EQ(entry_point_type("src/domain/app.py"), "main");
    EXPECT_EQ(entry_point_type("web/index.tsx"), "index");
    EXPECT_EQ(entry_point_type("app/__init__.py"), "app");
    EXPECT_EQ(entry_point_type("server.go"), "server");
    EXPECT_EQ(entry_point_type("src/lib.rs"), "library");
    EXPECT_EQ(entry_point_type("x/mod.rs"), "module");
    // Only "app/__init__.py" gets "app"; another __init__.py is typed "entry".
    EXPECT_EQ(entry_point_type("src/__init__.py"), "entry");
}

TEST(OutputXml, EntryPointsSkipSmallInitFilesAndStopAtTen) {
    std::vector<RepoFile> files = {
        file("src/__init__.py", "python", "", 0.5f, 0),  // claude 3 tokens: skipped
        file("app/__init__.py", "python", "", 0.5f, 47),  // claude 50: listed
        file("pkg/__init__.py", "python", "", 0.5f, 46),  // claude 49: skipped
    };
    // Eleven main.go files follow, but only nine of them fit after the listed init file.
    for (int i = 0; i < 11; ++i) files.push_back(file("d" + std::to_string(i) + "/main.go", "go", "", 0.5f, 0));
    const std::string doc = XmlFormatter{}.format_with_map(repo_with(files), {});
    const std::string entries = between(doc, "    <entry_points>\n", "    </entry_points>\n");
    std::string expected = "      <entry path=\"app/__init__.py\" type=\"app\" tokens=\"50\"/>\n";
    // Ten entries in all: the one init file and then the main.go files in packing order, up to d8.
    for (int i = 0; i < 9; ++i) {
        expected += "      <entry path=\"d" + std::to_string(i) + "/main.go\" type=\"main\" tokens=\"3\"/>\n";
    }
    EXPECT_EQ(entries, expected);
}

TEST(OutputXml, ConfigFiles) {
    EXPECT_TRUE(is_config_file("Cargo.toml"));
    EXPECT_TRUE(is_config_file("backend/package.json"));
    EXPECT_TRUE(is_config_file("src/Makefile"));
    EXPECT_TRUE(is_config_file("docker-compose.override.yml"));
    EXPECT_TRUE(is_config_file("myconfig.json"));
    // A Makefile or package.json counts only at the root or one directory down.
    EXPECT_FALSE(is_config_file("a/b/Makefile"));
    EXPECT_FALSE(is_config_file("a/b/package.json"));
    EXPECT_FALSE(is_config_file("tsconfig.base.json"));
    // Name matching is case-sensitive, so a lowercase makefile is not a config file.
    EXPECT_FALSE(is_config_file("makefile"));
}

TEST(OutputXml, PrimaryLanguageIsTheLastOfTheLargest) {
    Repository repo = repo_with({});
    repo.metadata.languages = {{"go", 2, 0, 40.0f}, {"rust", 2, 0, 40.0f}, {"c", 1, 0, 20.0f}};
    const std::string doc = XmlFormatter{}.format_with_map(repo, {});
    EXPECT_NE(doc.find("    <primary_language>rust</primary_language>\n"), std::string::npos);
}

TEST(OutputXml, FileExtensions) {
    // The extension is the text after the last dot of the final path part. A dotfile or a part
    // with no dot gives nullopt, a trailing dot gives an empty extension, and "..foo" gives "foo".
    EXPECT_EQ(path_extension("a.tar.gz"), "gz");
    EXPECT_EQ(path_extension("c."), "");
    EXPECT_EQ(path_extension(".gitignore"), std::nullopt);
    EXPECT_EQ(path_extension("dir.d/Makefile"), std::nullopt);
    EXPECT_EQ(path_extension("x/..foo"), "foo");
    EXPECT_EQ(path_extension(""), std::nullopt);

    // a.tar.gz counts even without content, and .gitignore is left out. "c." is listed as ".",
    // case is kept so ".RS" and ".rs" are separate rows, and the '<' extension is escaped in the
    // attribute.
    Repository repo = repo_with({file("a.tar.gz", std::nullopt, std::nullopt, 0.5f, 0),
                                 file("c.", std::nullopt, "", 0.5f, 0), file("b.gz", std::nullopt, "", 0.5f, 0),
                                 file("A.RS", std::nullopt, "", 0.5f, 0), file("b.rs", std::nullopt, "", 0.5f, 0),
                                 file(".gitignore", std::nullopt, "", 0.5f, 0), file("x\"y.<", std::nullopt, "", 0.5f, 0)});
    const std::string doc = XmlFormatter{}.format(repo);
    // Equal counts keep the order in which the extensions first appear.
    EXPECT_EQ(between(doc, "    <file_extensions>\n", "    </file_extensions>\n"),
              "      <extension name=\".gz\" count=\"2\"/>\n"
              "      <extension name=\".\" count=\"1\"/>\n"
              "      <extension name=\".RS\" count=\"1\"/>\n"
              "      <extension name=\".rs\" count=\"1\"/>\n"
              "      <extension name=\".&lt;\" count=\"1\"/>\n");
    // When no file has an extension, the element is omitted entirely.
    EXPECT_EQ(XmlFormatter{}.format(repo_with({file("README", std::nullopt, "", 0.5f, 0)})).find("file_extensions"),
              std::string::npos);
}

TEST(OutputXml, PercentagesRoundHalfToEven) {
    // A tie rounds to the even digit only when the float holds it exactly: 0.25 and 12.25 go down
    // and 0.75 goes up. 0.35f and 0.05f are stored slightly below and above their decimal values,
    // so they round to 0.3 and 0.1.
    const std::vector<std::pair<float, std::string>> cases = {
        {50.0f, "50.0"},   {33.333332f, "33.3"}, {100.0f, "100.0"}, {12.25f, "12.2"}, {12.75f, "12.8"},
        {0.25f, "0.2"},    {0.75f, "0.8"},       {0.35f, "0.3"},    {0.05f, "0.1"},   {0.0f, "0.0"},
        {66.66667f, "66.7"}, {99.95f, "99.9"},  // 99.9499969...
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        append_one_decimal(out, value);
        EXPECT_EQ(out, text) << value;
    }
}

TEST(OutputXml, MetadataOptionalElements) {
    Repository repo = repo_with({});
    repo.metadata.description = "a & b";
    repo.metadata.framework = "<fw>";
    repo.metadata.directory_structure = "src/\n  a.rs";
    repo.metadata.external_dependencies = {"serde", "x\"y"};
    repo.metadata.languages = {{"rust", 3, 0, 75.0f}};
    const std::string doc = XmlFormatter{}.format_with_map(repo, {});
    // Framework sits in the overview before the entry points, while the description opens the
    // metadata element.
    EXPECT_NE(doc.find("    <framework>&lt;fw&gt;</framework>\n    <entry_points>\n"), std::string::npos);
    EXPECT_NE(doc.find("  <metadata>\n    <description>a &amp; b</description>\n    <stats>\n"), std::string::npos);
    // The directory structure goes into CDATA after a newline, and dependency names are escaped
    // attribute values.
    EXPECT_NE(doc.find("    <languages>\n      <language name=\"rust\" files=\"3\" percentage=\"75.0\"/>\n    </languages>\n"
                       "    <directory_structure><![CDATA[\nsrc/\n  a.rs]]></directory_structure>\n"
                       "    <dependencies count=\"2\">\n      <dependency name=\"serde\"/>\n"
                       "      <dependency name=\"x&quot;y\"/>\n    </dependencies>\n  </metadata>\n"),
              std::string::npos)
        << doc;
}

TEST(OutputXml, InvalidUtf8InValuesBecomesReplacementCharacter) {
    Repository repo = repo_with({});
    repo.name = "bad\xff";
    const std::string doc = XmlFormatter{}.format(repo);
    // An invalid byte in an attribute value is replaced by the UTF-8 bytes of the replacement
    // character.
    EXPECT_NE(doc.find("<repository name=\"bad\xef\xbf\xbd\">"), std::string::npos);
}

}  // namespace
