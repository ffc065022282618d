#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "embedding/embed_error.hpp"
#include "embedding/settings.hpp"
#include "glob/glob_set.hpp"

namespace tarvelline::embedding {

// The compiled include and exclude globs of a run. Path-glob dialect: whole
// text, '*' and '?' cross '/', "**" only as a whole component, brackets with
// '!' negation, case-sensitive, a leading '.' needs no literal match.
struct FilePatterns {
    glob::GlobSet include;  // empty: every file
    glob::GlobSet exclude;
};

// Compiles the include patterns, then the exclude patterns, each in order.
// The first that does not compile gives InvalidGlobPattern{pattern,
// "Pattern syntax error near position {pos}: {msg}"}.
EmbedResult<FilePatterns> compile_file_patterns(const EmbedSettings& settings);

// The texts that mark a path as test code: "/tests/", "/test/", "/__tests__/",
// "/spec/" and each with backslashes.
extern const std::vector<std::string_view> kTestPathMarkers;

// Whether a lower-cased file name is a test file's: it begins with "test_"
// or ends with one of the test suffixes such as "_test.py" and ".spec.ts".
bool is_test_file_name(std::string_view lower_name);

// Whether a file at `relative` (its path inside the repository,
// '/'-separated) is selected: include and exclude patterns, then, unless
// tests are included, the test markers and test file names, then a file
// extension that names a language. The markers are looked for in the path
// inside the repository (with a leading '/'), so a repository that itself
// lies under a folder named "tests" is not dropped as a whole.
bool file_is_selected(const FilePatterns& patterns, bool include_tests, std::string_view relative);

// The cheap part of the selection that needs only the file's own name (test
// file name, language extension); lets the walk skip a file before its status
// is read.
bool file_name_may_be_selected(bool include_tests, std::string_view name);

}  // namespace tarvelline::embedding
