// scan, and the load, files and stats methods of Tarvelline.
#include "classes/tarvelline_object.hpp"
#include "frame/engine_errors.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "scanner/path_text.hpp"
#include "scanner/scan.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kScanParams[] = {"path", "include_hidden", "respect_gitignore", "exclude"};
constexpr FunctionSpec kScanSpec{"scan", nullptr, kScanParams, 1};

// One key per tokenizer family. The keys are fixed, so a dict always has all ten.
Ref token_counts_dict(const tokenizer::TokenCounts& t) {
    Ref d = new_dict();
    set_dict_u32(d.get(), "o200k", t.o200k);
    set_dict_u32(d.get(), "cl100k", t.cl100k);
    set_dict_u32(d.get(), "claude", t.claude);
    set_dict_u32(d.get(), "gemini", t.gemini);
    set_dict_u32(d.get(), "llama", t.llama);
    set_dict_u32(d.get(), "mistral", t.mistral);
    set_dict_u32(d.get(), "deepseek", t.deepseek);
    set_dict_u32(d.get(), "qwen", t.qwen);
    set_dict_u32(d.get(), "cohere", t.cohere);
    set_dict_u32(d.get(), "grok", t.grok);
    return d;
}

Ref language_stats_dict(const scanner::LanguageStats& s) {
    Ref d = new_dict();
    set_dict_str(d.get(), "language", s.language);
    set_dict_u32(d.get(), "files", s.files);
    set_dict_u64(d.get(), "lines", s.lines);
    set_dict_f32(d.get(), "percentage", s.percentage);
    return d;
}

// An omitted or None exclude becomes an empty list, which leaves no file out.
Ref scan_body(const Arguments& args) {
    const std::string path = args.text(0);
    const bool include_hidden = args.flag(1, false);
    const bool respect_gitignore = args.flag(2, true);
    const std::vector<std::string> exclude = args.optional_text_list(3).value_or(std::vector<std::string>{});

    // The scan runs without the lock, but its result is checked and any error raised after the
    // lock is back. pack, by contrast, raises from inside the unlocked lambda.
    scanner::ScanSummary summary = scan_value_or_raise(without_interpreter_lock(
        [&] { return scanner::scan_summary(path, include_hidden, respect_gitignore, exclude); }));

    Ref d = new_dict();
    // The summary is not read again after this, so its strings are moved rather than copied.
    set_dict_string(d.get(), "name", std::move(summary.name));
    set_dict_string(d.get(), "path", std::move(summary.path));
    set_dict_u32(d.get(), "total_files", summary.total_files);
    set_dict_u64(d.get(), "total_lines", summary.total_lines);
    set_dict_object(d.get(), "total_tokens", token_counts_dict(summary.total_tokens).get());
    set_dict_object(d.get(), "languages", new_list_exact(summary.languages, language_stats_dict).get());
    // branch, commit and framework appear as keys only when the summary has them.
    if (summary.branch) set_dict_str(d.get(), "branch", *summary.branch);
    if (summary.commit) set_dict_str(d.get(), "commit", *summary.commit);
    if (summary.framework) set_dict_str(d.get(), "framework", *summary.framework);
    return d;
}

constexpr const char* kLoadParams[] = {"include_hidden", "respect_gitignore"};

// Loads with the interpreter lock released; the object's call gate keeps other
// threads out of `state` meanwhile.
void load_into(TarvellineState& state, bool include_hidden, bool respect_gitignore) {
    // A failed load leaves whatever the object held before.
    state.repository = scan_value_or_raise(without_interpreter_lock(
        [&] { return scanner::load_repository(state.path, include_hidden, respect_gitignore); }));
}

// tokens reports the Claude count only. The language key is absent when the file has no language.
Ref file_dict(const scanner::RepoFile& file) {
    Ref d = new_dict();
    set_dict_str(d.get(), "path", file.relative_path);
    if (file.language) set_dict_str(d.get(), "language", *file.language);
    set_dict_u64(d.get(), "size_bytes", file.size_bytes);
    set_dict_u32(d.get(), "tokens", file.token_count.claude);
    set_dict_f32(d.get(), "importance", file.importance);
    return d;
}

}  // namespace

// The 2 matches tarvelline_load, which reads both flags without defaults.
const FunctionSpec kTarvellineLoadSpec{"load", "Tarvelline", kLoadParams, 2};

// Loads with defaults only when nothing is held. If that load throws, repository stays empty and
// the next call tries again.
scanner::Repository& ensure_loaded(TarvellineState& state) {
    if (!state.repository) load_into(state, false, true);
    return *state.repository;
}

// Always scans again and replaces what is held, even when a repository is already loaded.
Ref tarvelline_load(TarvellineState& state, const Arguments& args) {
    const bool include_hidden = args.flag(0);
    const bool respect_gitignore = args.flag(1);
    load_into(state, include_hidden, respect_gitignore);
    return py_none();
}

Ref tarvelline_files(TarvellineState& state) {
    return new_list_exact(ensure_loaded(state).files, file_dict);
}

Ref tarvelline_stats(TarvellineState& state) {
    const scanner::Repository& repo = ensure_loaded(state);
    Ref d = new_dict();
    set_dict_str(d.get(), "name", repo.name);
    // Path bytes that are not valid UTF-8 are replaced instead of failing the call.
    set_dict_str(d.get(), "path", scanner::utf8_lossy(repo.path.native()));
    // These totals are the metadata recorded at load, not recounted here.
    set_dict_u32(d.get(), "total_files", repo.metadata.total_files);
    set_dict_u64(d.get(), "total_lines", repo.metadata.total_lines);
    set_dict_object(d.get(), "tokens", token_counts_dict(repo.metadata.total_tokens).get());
    return d;
}

const PyMethodDef kScanFunction = function_def<kScanSpec, scan_body>(
    "scan(path, include_hidden=False, respect_gitignore=True, exclude=None)\n--\n\n"
    "Scan a repository and return statistics\n\n"
    "Reads every file and counts its tokens for every model family.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    include_hidden: Include hidden files and directories (default: False)\n"
    "    respect_gitignore: Honour .gitignore files (default: True)\n"
    "    exclude: Texts; files whose path contains one of them are left out (default: None)\n\n"
    "Returns:\n"
    "    Dict with name, path, total_files, total_lines, total_tokens and languages\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> stats = tarvelline.scan(\"/path/to/repo\")\n"
    "    >>> print(stats[\"total_files\"])");

}  // namespace tarvelline::py
