/*
 * Turns each EmbedError variant into its user-facing text through one visitor, Render, that
 * std::visit dispatches on the held alternative. Most texts name the failing values and end with a
 * "Fix:" hint, and paths are shown through utf8_lossy. io_error and os_error_text build Io errors
 * from errno values, using the system's wording plus the number.
 */
#include "embedding/embed_error.hpp"

#include <system_error>

#include "scanner/path_text.hpp"

namespace tarvelline::embedding {
namespace {

// Where users report problems, named at the end of the hash-collision message.
constexpr std::string_view kIssueTracker = "https://github.com/tarvelline/tarvelline/issues";

// Paths may hold bytes that are not UTF-8; utf8_lossy turns them into displayable text.
std::string shown(std::string_view path) { return scanner::utf8_lossy(path); }
std::string num(std::uint64_t v) { return std::to_string(v); }

// std::visit needs an overload here for every alternative of EmbedError::Variant, so adding a
// variant without one fails to compile.
struct Render {
    std::string operator()(const EmbedError::InvalidSettings& e) const {
        // The field is placed verbatim after "--": field "max-tokens" reads "Check your
        // --max-tokens argument".
        return "Invalid settings: " + e.field + " - " + e.reason + "\n\nFix: Check your --" + e.field +
               " argument or config file";
    }
    std::string operator()(const EmbedError::ManifestVersionTooNew& e) const {
        // The variant carries no path, so the hint names the fixed manifest file name.
        return "Manifest version " + num(e.found) + " is newer than supported version " + num(e.supported) +
               "\n\nFix: Upgrade tarvelline to latest version, or delete manifest and rebuild:\n"
               "  rm .tarvelline-embed.bin && tarvelline embed";
    }
    std::string operator()(const EmbedError::ManifestCorrupted& e) const {
        // Converted once because the path appears twice, in the header and in the rm hint.
        const std::string path = shown(e.path);
        return "Manifest corrupted or tampered\n  Path: " + path + "\n  Expected checksum: " + e.expected +
               "\n  Actual checksum: " + e.actual + "\n\nFix: Delete manifest and rebuild:\n  rm " + path +
               " && tarvelline embed";
    }
    std::string operator()(const EmbedError::NoChunksFound& e) const {
        // Both pattern strings are inserted as given; the caller decides how lists are joined.
        return "No code chunks found\n\nPossible causes:\n  - Include patterns too restrictive: " +
               e.include_patterns + "\n  - Exclude patterns too broad: " + e.exclude_patterns +
               "\n  - No supported languages in repository\n\nFix: Check -i/--include and -e/--exclude patterns";
    }
    std::string operator()(const EmbedError::InvalidGlobPattern& e) const {
        return "Invalid glob pattern: '" + e.pattern + "'\n  Error: " + e.reason +
               "\n\nFix: Check -i/--include or -e/--exclude pattern syntax.\n"
               "  Examples: '*.rs', 'src/**/*.ts', '!tests/*'";
    }
    std::string operator()(const EmbedError::HashCollision& e) const {
        // The hint ends with the project's issue tracker from kIssueTracker.
        return "Hash collision detected!\n  Chunk ID: " + e.id + "\n  Hash 1: " + e.hash1 + "\n  Hash 2: " + e.hash2 +
               "\n\nThis is extremely rare. Please report at " + std::string(kIssueTracker);
    }
    std::string operator()(const EmbedError::FileTooLarge& e) const {
        return "File too large: " + shown(e.path) + " (" + num(e.size) + " bytes, max: " + num(e.max) +
               ")\n\nFix: Exclude large files with -e/--exclude pattern, or increase --max-file-size";
    }
    std::string operator()(const EmbedError::LineTooLong& e) const {
        return "Line too long in file: " + shown(e.path) + " (" + num(e.length) + " chars, max: " + num(e.max) +
               ")\n\nThis is likely a minified file.\n\nFix: Exclude minified files with -e/--exclude pattern "
               "(e.g., '*.min.js'), or increase --max-line-length";
    }
    std::string operator()(const EmbedError::TooManyChunks& e) const {
        return "Too many chunks generated (" + num(e.count) + ", max: " + num(e.max) +
               ")\n\nFix: Use more restrictive include patterns, or increase --max-chunks limit";
    }
    std::string operator()(const EmbedError::TooManyFiles& e) const {
        return "Too many files to process (" + num(e.count) + ", max: " + num(e.max) +
               ")\n\nFix: Use more restrictive include patterns, or increase --max-files limit";
    }
    std::string operator()(const EmbedError::PathTraversal& e) const {
        return "Path traversal detected\n  Path: " + shown(e.path) + "\n  Repo root: " + shown(e.repo_root) +
               "\n\nFix: Remove symlinks pointing outside repository, or use --no-follow-symlinks";
    }
    // When built by io_error the two lines read, for example, "I/O error: a.rs" and then the
    // system text followed by " (os error 2)".
    std::string operator()(const EmbedError::Io& e) const { return "I/O error: " + shown(e.path) + "\n  " + e.source; }
    std::string operator()(const EmbedError::Serialization& e) const { return "Serialization error: " + e.message; }
    std::string operator()(const EmbedError::Deserialization& e) const {
        return "Deserialization error: " + e.message +
               "\n\nFix: Manifest may be corrupted. Delete and rebuild:\n  rm .tarvelline-embed.bin && tarvelline embed";
    }
    std::string operator()(const EmbedError::UnsupportedAlgorithmVersion& e) const {
        return "Unsupported algorithm version " + num(e.version) + " (max supported: " + num(e.max_supported) +
               ")\n\nFix: Upgrade tarvelline or regenerate with current version";
    }
    std::string operator()(const EmbedError::MultipleFailures& e) const {
        // errors is printed as one block; any per-file separation must already be in it.
        return "Multiple files failed to process:\n" + e.errors + "\n\nFix: Address individual errors above";
    }
    std::string operator()(const EmbedError::NotADirectory& e) const { return "Not a directory: " + shown(e.path); }
};

}  // namespace

// Render is stateless, so a default-constructed one serves every call.
std::string EmbedError::message() const { return std::visit(Render{}, value); }

// std::system_category maps the errno value to the platform's text; for 2 on Linux the result is
// "No such file or directory (os error 2)".
std::string os_error_text(int os_error) {
    return std::system_category().message(os_error) + " (os error " + std::to_string(os_error) + ")";
}

// Takes path by value and moves it into the error, so callers can hand over a temporary without a
// copy.
EmbedError io_error(std::string path, int os_error) {
    return EmbedError{EmbedError::Io{std::move(path), os_error_text(os_error)}};
}

}  // namespace tarvelline::embedding
