#pragma once
#include <Python.h>

#include <optional>
#include <string>

#include "classes/object_hold.hpp"
#include "frame/arguments.hpp"
#include "frame/python_ref.hpp"
#include "scanner/repository.hpp"

namespace tarvelline::py {

// What a Tarvelline object holds: the path exactly as given, and the
// repository once it has been loaded.
struct TarvellineState {
    std::string path;
    std::optional<scanner::Repository> repository;
};

// Method bodies, defined in the feature files. Each runs with the object held
// exclusively, after any call on it from another thread has ended, and runs
// its engine work without the interpreter lock.
Ref tarvelline_load(TarvellineState& state, const Arguments& args);
Ref tarvelline_stats(TarvellineState& state);
Ref tarvelline_pack(TarvellineState& state, const Arguments& args);
Ref tarvelline_map(TarvellineState& state, const Arguments& args);
Ref tarvelline_scan_security(TarvellineState& state);
Ref tarvelline_files(TarvellineState& state);

// The implicit load of every method that needs a repository: loads with hidden
// files left out and ignore files honoured when nothing is held yet. Call it
// with the interpreter lock held: it releases the lock while it loads.
scanner::Repository& ensure_loaded(TarvellineState& state);

extern const FunctionSpec kTarvellineLoadSpec;
extern const FunctionSpec kTarvellinePackSpec;
extern const FunctionSpec kTarvellineMapSpec;

}  // namespace tarvelline::py
