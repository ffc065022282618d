#include "embedding/manifest_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "codec/reader.hpp"
#include "embedding/manifest_checksum.hpp"
#include "embedding/manifest_codec.hpp"
#include "system/safe_publish.hpp"
#include "system/unique_fd.hpp"

namespace tarvelline::embedding {
namespace {

EmbedError io_at(std::string_view path, int os_error) { return io_error(std::string(path), os_error); }

// A manifest above codec::kMaxFileBytes, the ceiling every stored file shares,
// is refused as damaged before it is read: a run's 1,000,000 chunks (its limit)
// take about 200 bytes of manifest each.
EmbedError too_large() { return EmbedError{EmbedError::Deserialization{"the size limit has been reached"}}; }

// The whole of a regular file, or the errno that stopped the read. The file is
// opened without blocking, so a FIFO planted at the path cannot hang the call,
// and anything but a regular file is refused before a byte is read, as is a
// file above codec::kMaxFileBytes (Deserialization), whose size is checked
// first and again while it is read, since it may grow.
EmbedResult<std::string> read_regular_file(std::string_view path) {
    const std::string c_path(path);
    const system::UniqueFd file(::open(c_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return io_at(path, errno);
    const int fd = file.get();

    struct stat status {};
    if (::fstat(fd, &status) != 0) return io_at(path, errno);
    if (S_ISDIR(status.st_mode)) return io_at(path, EISDIR);
    if (!S_ISREG(status.st_mode)) return io_at(path, EINVAL);
    if (static_cast<std::uint64_t>(status.st_size) > codec::kMaxFileBytes) return too_large();

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);  // one more byte shows a file that grew
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > codec::kMaxFileBytes) return too_large();
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, codec::kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_at(path, errno);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

// Equal length and equal bytes; the time taken does not depend on where two
// texts of one length differ.
bool same_checksum(std::string_view stored, std::string_view computed) {
    if (stored.size() != computed.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        difference |= static_cast<unsigned char>(stored[i] ^ computed[i]);
    }
    return difference == 0;
}

std::uint64_t unix_seconds_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Creates the directories above the manifest file, as far as they are missing.
std::optional<int> create_parent_directories(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.substr(0, slash)), error);
    if (error) return error.value();
    return std::nullopt;
}

// Replaces the file at `path` with `bytes` by publishing a new file beside it
// (system/safe_publish.hpp): never written through a link, never seen half
// written, and with the permission bits of the file it replaces. The errno of
// the failed step, EINVAL for a path without a file name.
std::optional<int> publish_manifest(std::string_view path, std::string_view bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return EINVAL;

    const system::UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return errno;
    // The manifest's folder is the repository's: only temporary files of the
    // manifest's own name are the library's to remove.
    system::remove_stale_temporaries(dir.get(), name);
    int fill_error = 0;
    const auto failure = system::publish_file(
        dir.get(), name,
        [&](int fd) {
            if (auto write_error = system::write_all(fd, bytes)) fill_error = *write_error;
            return fill_error == 0;
        },
        /*replace_existing=*/true, /*keep_mode=*/true);
    if (!failure) return std::nullopt;
    return failure->error_number != 0 ? failure->error_number : fill_error;
}

}  // namespace

EmbedResult<EmbedManifest> parse_embed_manifest(std::string_view bytes, std::string_view path) {
    std::optional<codec::CodecError> decode_error;
    EmbedManifest manifest = decode_embed_manifest(bytes, decode_error);
    if (decode_error) return EmbedError{EmbedError::Deserialization{std::move(decode_error->text)}};
    if (manifest.version > kManifestVersion) {
        return EmbedError{EmbedError::ManifestVersionTooNew{manifest.version, kManifestVersion}};
    }
    if (manifest.checksum) {
        std::string computed = manifest_checksum(manifest);
        if (!same_checksum(*manifest.checksum, computed)) {
            return EmbedError{EmbedError::ManifestCorrupted{std::string(path), *manifest.checksum, std::move(computed)}};
        }
    }
    if (auto invalid = validate_embed_settings(manifest.settings)) return std::move(*invalid);
    return manifest;
}

EmbedResult<std::optional<EmbedManifest>> read_embed_manifest(std::string_view path) {
    if (system::has_nul(path)) return std::optional<EmbedManifest>{};
    struct stat status {};
    if (::stat(std::string(path).c_str(), &status) != 0) return std::optional<EmbedManifest>{};

    auto bytes = read_regular_file(path);
    if (!bytes) return std::move(bytes).error();
    auto manifest = parse_embed_manifest(bytes.value(), path);
    if (!manifest) return std::move(manifest).error();
    return std::optional<EmbedManifest>(std::move(manifest).value());
}

std::optional<EmbedError> write_embed_manifest(EmbedManifest& manifest, std::string_view path) {
    if (system::has_nul(path)) return io_at(path, EINVAL);
    if (auto failure = create_parent_directories(path)) return io_at(path, *failure);
    manifest.updated_at = unix_seconds_now();
    manifest.checksum = manifest_checksum(manifest);
    if (auto failure = publish_manifest(path, encode_embed_manifest(manifest))) return io_at(path, *failure);
    return std::nullopt;
}

}  // namespace tarvelline::embedding
