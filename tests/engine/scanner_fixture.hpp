#pragma once
// Temporary repositories for the walk and scan tests: a fresh directory under
// /tmp, with HOME and XDG_CONFIG_HOME pointed into it so that no global git
// configuration or excludes file of the machine leaks in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelline::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class TempTree {
public:
    TempTree() {
        std::string tmpl = "/tmp/tarvelline-walk-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        top_ = std::filesystem::canonical(tmpl);
        std::filesystem::create_directories(top_ / "home" / ".config");
        std::filesystem::create_directories(top_ / "repo");
        home_ = std::make_unique<ScopedEnv>("HOME", (top_ / "home").string());
        xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (top_ / "home" / ".config").string());
        git_global_ = std::make_unique<ScopedEnv>("GIT_CONFIG_GLOBAL", "/dev/null");
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

    const std::filesystem::path& top() const { return top_; }
    std::filesystem::path root() const { return top_ / "repo"; }
    std::filesystem::path home() const { return top_ / "home"; }

    // Writes `content` at `relative` below the repository root (or below
    // `base`), creating the directories on the way.
    std::filesystem::path write(const std::string& relative, const std::string& content = "x\n",
                                std::optional<std::filesystem::path> base = std::nullopt) const {
        const std::filesystem::path p = base.value_or(root()) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    void mkdir(const std::string& relative) const { std::filesystem::create_directories(root() / relative); }

    // A file of `size` bytes that occupies no disk space.
    void sparse(const std::string& relative, std::uint64_t size) const {
        const std::filesystem::path p = write(relative, "");
        if (::truncate(p.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate failed");
    }

    void symlink(const std::string& target, const std::string& relative) const {
        const std::filesystem::path p = root() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
    }

private:
    std::filesystem::path top_;
    std::unique_ptr<ScopedEnv> home_, xdg_, git_global_;
};

template <class Range, class Project>
std::vector<std::string> sorted_strings(const Range& range, Project project) {
    std::vector<std::string> out;
    for (const auto& item : range) out.emplace_back(project(item));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tarvelline::testing
