/*
 * Runs a function on a thread made with a chosen stack size and joins it, carrying any exception
 * back through a Job that lives in the caller's frame for the thread's whole life.
 */
#include "system/thread_with_stack.hpp"

#include <pthread.h>

#include <exception>

namespace tarvelline::system {
namespace {

struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
};

// Catches everything, since an exception leaving a thread's start routine would end the process.
void* run_job(void* argument) {
    auto* job = static_cast<Job*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

}  // namespace

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    Job job{&work, nullptr};
    pthread_t thread;
    const bool started = ::pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                         ::pthread_create(&thread, &attributes, run_job, &job) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!started) return false;
    ::pthread_join(thread, nullptr);
    // Rethrown only after the join, once the thread no longer touches job.
    if (job.error) std::rethrow_exception(job.error);
    return true;
}

}  // namespace tarvelline::system
