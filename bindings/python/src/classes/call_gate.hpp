#pragma once
#include <Python.h>

#include <mutex>
#include <thread>

#include "frame/unlocked.hpp"

namespace tarvelline::py {

// Serialises the calls on one object across threads. A method releases the
// interpreter lock during its engine work, so another thread may call the same
// object meanwhile: that call waits, without the interpreter lock, until the
// first one ends. A call that re-enters the object on the thread already inside
// it does not wait for itself; the object's hold rules decide it.
class CallGate {
public:
    // Called with the interpreter lock held. Returns false for a re-entering
    // call, which must not call leave().
    bool enter() {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_ == me) return false;
        // Held by `busy` until the lock is back: a thread ended on its way back
        // (see without_interpreter_lock) leaves the gate open.
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy) without_interpreter_lock([&busy] { busy.lock(); });
        busy.release();
        owner_ = me;
        return true;
    }

    // Called with the interpreter lock held, by the thread that entered.
    void leave() {
        owner_ = std::thread::id{};
        busy_.unlock();
    }

private:
    std::mutex busy_;        // held by the thread inside a call, for the whole call
    std::thread::id owner_;  // read and written only under the interpreter lock
};

// Enters a gate for the length of a call and leaves it on every way out.
class GateEntry {
public:
    explicit GateEntry(CallGate& gate) : gate_(gate), entered_(gate.enter()) {}
    ~GateEntry() {
        if (entered_) gate_.leave();
    }
    GateEntry(const GateEntry&) = delete;
    GateEntry& operator=(const GateEntry&) = delete;

private:
    CallGate& gate_;
    bool entered_;
};

}  // namespace tarvelline::py
