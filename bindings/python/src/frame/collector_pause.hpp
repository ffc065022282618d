#pragma once
#include <Python.h>

namespace tarvelline::py {

// Pauses the interpreter's cycle collector while a large result is built.
// Results hold no reference cycles, and every collection started by the
// allocation of new containers would walk all those made so far, which turns
// building many thousands of dicts from linear into quadratic work. The
// collector's previous state comes back at the end of the scope.
class CollectorPause {
public:
    CollectorPause() : was_enabled_(PyGC_Disable() == 1) {}
    ~CollectorPause() {
        if (was_enabled_) PyGC_Enable();
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    bool was_enabled_;
};

}  // namespace tarvelline::py
