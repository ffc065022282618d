#pragma once
// Helpers for the git tests: temporary directories, files, shell scripts, and the
// fixed environment under which test repositories are built and read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include "temp_dir.hpp"

namespace git_test {

// Makes git deterministic and deaf to the machine's configuration. run_git passes the
// environment on unchanged, so the engine's git runs see the same settings.
inline void use_fixed_git_environment() {
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_AUTHOR_NAME", "Ada", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "ada@example.com", 1);
    ::setenv("GIT_COMMITTER_NAME", "Ada", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "ada@example.com", 1);
    ::setenv("GIT_AUTHOR_DATE", "2001-02-03T04:05:06Z", 1);
    ::setenv("GIT_COMMITTER_DATE", "2001-02-03T04:05:06Z", 1);
    ::setenv("LC_ALL", "C", 1);
    for (const char* name : {"GIT_DIR", "GIT_INDEX_FILE", "GIT_WORK_TREE", "GIT_OBJECT_DIRECTORY",
                             "GIT_CEILING_DIRECTORIES", "GIT_NAMESPACE", "GIT_EXTERNAL_DIFF"})
        ::unsetenv(name);
}

using tarvelline::test_support::TempDir;

inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_executable(const std::filesystem::path& file, std::string_view script) {
    write_file(file, script);
    ::chmod(file.c_str(), 0755);
}

inline std::string shell_quote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += "'";
    return out;
}

// Runs a /bin/sh script in `dir` (exit on first failure); throws when it fails.
inline void sh(const std::filesystem::path& dir, std::string_view script) {
    const std::string command = "cd " + shell_quote(dir.string()) + " && /bin/sh -ec " + shell_quote(script);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("script failed: " + std::string(script));
}

// The standard output of a /bin/sh script run in `dir`.
inline std::string sh_output(const std::filesystem::path& dir, std::string_view script) {
    const std::string command = "cd " + shell_quote(dir.string()) + " && /bin/sh -ec " + shell_quote(script);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (::pclose(pipe) != 0) throw std::runtime_error("script failed: " + std::string(script));
    return out;
}

// Puts `dir` in front of PATH for its scope.
class PathOverride {
public:
    explicit PathOverride(const std::string& value, bool prepend = true) {
        const char* old = std::getenv("PATH");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        const std::string next = prepend && had_old_ ? value + ":" + old_ : value;
        ::setenv("PATH", next.c_str(), 1);
    }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;
    ~PathOverride() {
        if (had_old_) ::setenv("PATH", old_.c_str(), 1);
        else ::unsetenv("PATH");
    }

private:
    bool had_old_ = false;
    std::string old_;
};

}  // namespace git_test
