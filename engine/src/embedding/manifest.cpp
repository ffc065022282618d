/*
 * Builds a first run's manifest and the default manifest path from a repository path; both are
 * plain value functions that share no state.
 */
#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

EmbedManifest new_embed_manifest(std::string repo_path, EmbedSettings settings) {
    EmbedManifest manifest;
    manifest.repo_path = std::move(repo_path);
    manifest.settings = std::move(settings);
    return manifest;
}

std::string default_manifest_path(std::string_view repo_path) {
    std::string path(repo_path);
    // For example, "src/repo" gains a '/' before the name, while "src/repo/" is left as it is.
    if (!path.ends_with('/')) path.push_back('/');
    path.append(kDefaultManifestName);
    return path;
}

}  // namespace tarvelline::embedding
