#pragma once
#include <optional>
#include <string_view>

#include "embedding/embed_error.hpp"
#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

// Decodes and checks the bytes of a manifest file; `path` is only named in a
// ManifestCorrupted error. Checks in this order, stopping at the first failure:
//   bytes that do not decode, or bytes left after the last field
//                                  Deserialization{the decoder's text}
//   version above 2                ManifestVersionTooNew{version, 2}
//   a stored checksum that differs from manifest_checksum (compared in time
//     independent of where they differ)  ManifestCorrupted{path, stored, computed}
//   stored settings that fail validate_embed_settings: its error
// A manifest without a checksum is not checked against one.
EmbedResult<EmbedManifest> parse_embed_manifest(std::string_view bytes, std::string_view path);

// Reads and checks (parse_embed_manifest) the manifest at `path`, following
// symbolic links:
//   no status for the path (missing, dangling link, unsearchable directory,
//     NUL byte in the path)        no manifest (nullopt), not an error
//   cannot open or read it, a directory or another non-regular file (a FIFO
//     does not block the call)     Io{path, the system's error}
//   larger than codec::kMaxFileBytes (1 GiB), before it is read
//                                  Deserialization{"the size limit has been reached"}
EmbedResult<std::optional<EmbedManifest>> read_embed_manifest(std::string_view path);

// Stamps `manifest` with the current time (Unix seconds; 0 before 1970) and
// its checksum, then stores it at `path`, creating missing directories of the
// path (mode 0777 less the umask). The file is replaced atomically: a new file
// beside it is renamed over it (system/safe_publish.hpp), so a failed write
// leaves the previous manifest as it was and a symbolic link at `path` is
// replaced rather than followed. A replaced manifest's permission bits are
// kept; a new one gets 0666 less the umask. The temporary files of the
// manifest's name that writers whose process is gone left beside it are
// removed first. Failures: Io{path, the system's error}.
std::optional<EmbedError> write_embed_manifest(EmbedManifest& manifest, std::string_view path);

}  // namespace tarvelline::embedding
