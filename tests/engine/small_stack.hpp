#pragma once
// Runs a test body on a thread with a small stack, so that unbounded
// recursion shows up as a crash instead of passing on a large main stack.
#include <gtest/gtest.h>
#include <pthread.h>

template <class F>
void run_with_small_stack(F body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
