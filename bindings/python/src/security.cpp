// scan_security, and the scan_security method of Tarvelline.
#include "classes/tarvelline_object.hpp"
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"path"};
constexpr FunctionSpec kSpec{"scan_security", nullptr, kParams, 1};

Ref scan_security_body(const Arguments& args) {
    args.text(0);
    not_available(kSpec);
}

}  // namespace

Ref tarvelline_scan_security(TarvellineState& /*state*/) {
    raise(not_implemented_error, "Tarvelline.scan_security() is not available in this build yet");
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
