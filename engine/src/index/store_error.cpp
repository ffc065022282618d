/*
 * Turns each stored error kind into the user-facing text listed in the header, and builds an Io
 * error from an operating-system error number.
 */
#include "index/store_error.hpp"

#include "system/os_error.hpp"

namespace tarvelline::index {

// The wording for the number comes from system::os_error_text.
IndexStoreError IndexStoreError::io_errno(int error_number) { return io(system::os_error_text(error_number)); }

std::string IndexStoreError::message() const {
    switch (kind) {
        case Kind::Io: return "IO error: " + detail;
        case Kind::Serialization: return "Serialization error: " + detail;
        case Kind::Json: return "JSON error: " + detail;
        case Kind::NotFound: return "Index not found at " + detail;
        case Kind::VersionMismatch:
            return "Index version mismatch: found " + std::to_string(found) + ", expected " + std::to_string(expected);
    }
    // Reached only for a kind value outside the named enumerators, which then shows its bare
    // detail.
    return detail;
}

}  // namespace tarvelline::index
