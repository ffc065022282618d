#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace tarvelline::index {

// The one error value of index storage. `message()` is the text users see:
//   Io               "IO error: <system text> (os error N)"
//   Serialization    "Serialization error: <decoder or encoder text>"
//   Json             "JSON error: <description> at line L column C"
//   NotFound         "Index not found at <state dir>/<file name>"
//   VersionMismatch  "Index version mismatch: found <found>, expected <expected>"
struct IndexStoreError {
    enum class Kind : std::uint8_t { Io, Serialization, Json, NotFound, VersionMismatch };

    Kind kind = Kind::Io;
    std::string detail;  // the system text, decoder text, JSON description or path
    std::uint32_t found = 0;
    std::uint32_t expected = 0;

    static IndexStoreError io(std::string text) { return {Kind::Io, std::move(text)}; }
    static IndexStoreError io_errno(int error_number);
    static IndexStoreError serialization(std::string text) { return {Kind::Serialization, std::move(text)}; }
    static IndexStoreError json(std::string text) { return {Kind::Json, std::move(text)}; }
    static IndexStoreError not_found(std::string path) { return {Kind::NotFound, std::move(path)}; }
    static IndexStoreError version_mismatch(std::uint32_t found, std::uint32_t expected) {
        return {Kind::VersionMismatch, {}, found, expected};
    }

    std::string message() const;

    friend bool operator==(const IndexStoreError&, const IndexStoreError&) = default;
};

// A value or the IndexStoreError that prevented it; failures never travel as exceptions.
template <class T>
class IndexStoreResult {
public:
    IndexStoreResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    IndexStoreResult(IndexStoreError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const IndexStoreError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, IndexStoreError> state_;
};

// The outcome of an operation that gives nothing back.
struct Stored {
    friend bool operator==(const Stored&, const Stored&) = default;
};
using IndexStoreStatus = IndexStoreResult<Stored>;

}  // namespace tarvelline::index
