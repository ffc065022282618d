#pragma once
#include <string>

namespace tarvelline::model {

// JavaScript and TypeScript: a property of an object literal whose value is a
// plain name (`{ warn }`, `{ warn: warn }`, `{ log: warn }`), where the
// literal is the value of a top-level variable or assigned to a member path.
// A call of the key on that object calls what the name stands for.
struct NamedProperty {
    std::string object;  // the variable, or the member path written (`Vue.util`)
    std::string key;
    std::string value;

    friend bool operator==(const NamedProperty&, const NamedProperty&) = default;
};

}  // namespace tarvelline::model
