// scan, and the load, files and stats methods of Tarvelline.
#include "classes/tarvelline_object.hpp"
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kScanParams[] = {"path", "include_hidden", "respect_gitignore", "exclude"};
constexpr FunctionSpec kScanSpec{"scan", nullptr, kScanParams, 1};

Ref scan_body(const Arguments& args) {
    args.text(0);
    args.flag(1, false);
    args.flag(2, true);
    args.optional_text_list(3);
    not_available(kScanSpec);
}

constexpr const char* kLoadParams[] = {"include_hidden", "respect_gitignore"};

}  // namespace

const FunctionSpec kTarvellineLoadSpec{"load", "Tarvelline", kLoadParams, 2};

Ref tarvelline_load(TarvellineState& /*state*/, const Arguments& args) {
    args.flag(0);
    args.flag(1);
    not_available(kTarvellineLoadSpec);
}

Ref tarvelline_files(TarvellineState& /*state*/) {
    raise(not_implemented_error, "Tarvelline.files() is not available in this build yet");
}

Ref tarvelline_stats(TarvellineState& /*state*/) {
    raise(not_implemented_error, "Tarvelline.stats() is not available in this build yet");
}

const PyMethodDef kScanFunction = function_def<kScanSpec, scan_body>(
    "scan(path, include_hidden=False, respect_gitignore=True, exclude=None)\n--\n\n"
    "Scan a repository and return statistics\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    include_hidden: Include hidden files and directories (default: False)\n"
    "    respect_gitignore: Honour .gitignore files (default: True)\n"
    "    exclude: Glob patterns of files to leave out (default: None)\n\n"
    "Returns:\n"
    "    Dict with name, total_files, total_lines, total_tokens and languages\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> stats = tarvelline.scan(\"/path/to/repo\")\n"
    "    >>> print(stats[\"total_files\"])");

}  // namespace tarvelline::py
