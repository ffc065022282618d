#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarvelline::embedding {

// Every failure of the embedding subsystem. Each variant owns its data; paths
// are kept as the bytes the system gave and shown as UTF-8, each invalid
// sequence replaced by U+FFFD. `message()` is the one text that reaches the
// caller (the variants' texts are listed beside message() in embed_error.cpp).
struct EmbedError {
    struct InvalidSettings { std::string field; std::string reason; };
    struct ManifestVersionTooNew { std::uint32_t found; std::uint32_t supported; };
    struct ManifestCorrupted { std::string path; std::string expected; std::string actual; };
    struct NoChunksFound { std::string include_patterns; std::string exclude_patterns; };
    struct InvalidGlobPattern { std::string pattern; std::string reason; };
    struct HashCollision { std::string id; std::string hash1; std::string hash2; };
    struct FileTooLarge { std::string path; std::uint64_t size; std::uint64_t max; };
    struct LineTooLong { std::string path; std::uint64_t length; std::uint64_t max; };
    struct TooManyChunks { std::uint64_t count; std::uint64_t max; };
    struct TooManyFiles { std::uint64_t count; std::uint64_t max; };
    struct PathTraversal { std::string path; std::string repo_root; };
    struct Io { std::string path; std::string source; };  // source: the system's description of the error
    struct Serialization { std::string message; };
    struct Deserialization { std::string message; };
    struct UnsupportedAlgorithmVersion { std::uint32_t version; std::uint32_t max_supported; };
    struct MultipleFailures { std::string errors; };
    struct NotADirectory { std::string path; };

    using Variant = std::variant<InvalidSettings, ManifestVersionTooNew, ManifestCorrupted, NoChunksFound,
                                 InvalidGlobPattern, HashCollision, FileTooLarge, LineTooLong, TooManyChunks,
                                 TooManyFiles, PathTraversal, Io, Serialization, Deserialization,
                                 UnsupportedAlgorithmVersion, MultipleFailures, NotADirectory>;
    Variant value;

    template <class V>
    bool is() const noexcept { return std::holds_alternative<V>(value); }

    // The variant's fixed, possibly multi-line, message.
    std::string message() const;
};

// An Io error for `path` from an errno value: the system's text, then
// " (os error N)", as the walker words its errors too.
EmbedError io_error(std::string path, int os_error);

// The system's description of an errno value, worded as in io_error.
std::string os_error_text(int os_error);

// A value or the EmbedError that prevented it; failures never travel as exceptions.
template <class T>
class EmbedResult {
public:
    EmbedResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    EmbedResult(EmbedError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const EmbedError& error() const& { return std::get<1>(state_); }
    EmbedError&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, EmbedError> state_;
};

}  // namespace tarvelline::embedding
