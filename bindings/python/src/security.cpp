// scan_security, and the scan_security method of Tarvelline.
#include "classes/tarvelline_object.hpp"
#include "frame/engine_errors.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/scan.hpp"
#include "scanner/parallel.hpp"
#include "security/security.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"path"};
// The trailing 1 matches the one leading parameter, path, that the body reads without a default.
constexpr FunctionSpec kSpec{"scan_security", nullptr, kParams, 1};

// Severity and kind are turned into their names through the security module, so the dict holds
// text, not enum values.
Ref finding_dict(const security::SecurityFinding& f) {
    Ref d = new_dict();
    set_dict_str(d.get(), "file", f.file);
    set_dict_u32(d.get(), "line", f.line);
    set_dict_str(d.get(), "severity", security::severity_name(f.severity));
    set_dict_str(d.get(), "kind", security::secret_kind_name(f.kind));
    set_dict_str(d.get(), "pattern", f.pattern);
    return d;
}

Ref findings_list(const std::vector<security::SecurityFinding>& findings) {
    return new_list_exact(findings, finding_dict);
}

// The walk uses a size limit of its own, kScanSecurityMaxFileSize, and builds a new scanner for
// each call. Default ignores are never applied.
Ref scan_security_body(const Arguments& args) {
    const std::string path = args.text(0);
    const scanner::ScanOptions options =
        scanner::road_scan_options(false, true, security::kScanSecurityMaxFileSize);
    const std::vector<security::SecurityFinding> findings = without_interpreter_lock([&] {
        // Every file the walk reaches, tests and default-ignored paths included, as
        // the method scans what a loaded object holds: a key under testdata/ is a
        // leaked key all the same.
        model::Repository repo = scan_value_or_raise(scanner::scan_repository(path, options));
        // Only texts are loaded and no symbols are extracted, since the search reads file contents
        // alone.
        scanner::load_file_contents(repo.files);
        return security::find_repository_secrets(security::new_security_scanner(), repo);
    });
    return findings_list(findings);
}

}  // namespace

// Scans what the last load gave, under that load's hidden and .gitignore settings, not a fresh
// walk of the path.
Ref tarvelline_scan_security(TarvellineState& state) {
    const model::Repository& repo = ensure_loaded(state);
    const std::vector<security::SecurityFinding> findings = without_interpreter_lock(
        [&] { return security::find_repository_secrets(security::new_security_scanner(), repo); });
    return findings_list(findings);
}

const PyMethodDef kScanSecurityFunction = function_def<kSpec, scan_security_body>(
    "scan_security(path)\n--\n\n"
    "Scan repository for security issues\n\n"
    "Looks for secrets such as API keys, tokens, private keys and passwords.\n\n"
    "Args:\n"
    "    path: Path to the repository\n\n"
    "Returns:\n"
    "    List of dicts with file, line, severity, kind and pattern (the masked match)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> for finding in tarvelline.scan_security(\"/path/to/repo\"):\n"
    "    ...     print(finding[\"file\"], finding[\"line\"], finding[\"kind\"])");

}  // namespace tarvelline::py
