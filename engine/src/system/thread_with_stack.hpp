#pragma once
#include <cstddef>
#include <functional>

namespace tarvelline::system {

// Runs `work` on a new thread whose stack holds `stack_bytes`, and waits for
// it to finish. The stack's pages are taken from the system only as they are
// used. Returns false, without running `work`, when no such thread can be
// made (a stack that large cannot be reserved). An exception that `work`
// throws is thrown again here.
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace tarvelline::system
