/*
 * Collects callee names into one entry per name, merging every way the name is called. Lookups
 * scan the entry list while it holds fewer than kDirectSearchLimit entries. Once it reaches that
 * size, they go through a hash index from name to position. Each entry's receivers are
 * deduplicated and capped by keep_receiver, and any overflow is recorded as on_other_receiver.
 */
#include "parser/details/call_names.hpp"

#include <algorithm>

namespace tarvelline::parser::details {
namespace {

// Keeps `receiver` once, up to kKeptReceivers of them: a name called on
// ever more plain names costs no more than that. A receiver not kept counts
// as another receiver.
void keep_receiver(CallEntry& entry, std::string_view receiver) {
    // Checked before the cap, so a receiver already kept never sets on_other_receiver. With
    // kKeptReceivers at 8, a ninth distinct receiver sets the flag instead of being stored.
    if (std::find(entry.receivers.begin(), entry.receivers.end(), receiver) != entry.receivers.end()) return;
    if (receiver.empty() || entry.receivers.size() >= kKeptReceivers) {
        entry.on_other_receiver = true;
        return;
    }
    entry.receivers.push_back(receiver);
}

}  // namespace

// The builtin flag comes from the first add of a name; later adds of the same name leave it
// unchanged.
CallEntry& CallNames::entry_for(std::string_view name, bool builtin) {
    if (entries_.size() < kDirectSearchLimit) {
        for (CallEntry& known : entries_) {
            if (known.name == name) return known;
        }
        entries_.push_back({name, false, false, false, builtin, {}});
        if (entries_.size() == kDirectSearchLimit) {
            // Built once, at the moment the list reaches the limit, so it covers every entry made
            // by direct search before.
            for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].name, i);
        }
        return entries_.back();
    }
    // Inserts the position a new entry would take; the entry is appended only when the name was
    // absent, so index positions stay equal to list positions.
    const auto [found, fresh] = index_.emplace(name, entries_.size());
    if (fresh) entries_.push_back({name, false, false, false, builtin, {}});
    return entries_[found->second];
}

void CallNames::add(std::string_view name, bool on_receiver, std::string_view receiver, bool builtin) {
    CallEntry& entry = entry_for(name, builtin);
    (on_receiver ? entry.on_receiver : entry.bare) = true;
    if (on_receiver) keep_receiver(entry, receiver);
}

void CallNames::add(const CallEntry& entry) {
    CallEntry& into = entry_for(entry.name, entry.builtin);
    into.bare = into.bare || entry.bare;
    into.on_receiver = into.on_receiver || entry.on_receiver;
    into.on_other_receiver = into.on_other_receiver || entry.on_other_receiver;
    // Merged receivers pass the same cap, so the union of two entries' receivers still keeps at
    // most kKeptReceivers.
    for (const std::string_view receiver : entry.receivers) keep_receiver(into, receiver);
}

void CallNames::clear() {
    entries_.clear();
    if (!index_.empty()) index_.clear();
}

}  // namespace tarvelline::parser::details
