#pragma once

#include <optional>
#include <string>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

// Outcome of a service call: a value, or an error text (and an optional failure kind).
template <typename T>
class [[nodiscard]] Result {
public:
    static Result ok(T value) { return Result(std::move(value), {}, {}); }
    static Result fail(std::string error, std::string kind = {}) {
        return Result(std::nullopt, std::move(error), std::move(kind));
    }

    bool success() const { return _value.has_value(); }
    explicit operator bool() const { return success(); }
    // The value of a success; asking a failure for its value throws StateError.
    const T& value() const& { return _checked(); }
    T& value() & { return _checked(); }
    T&& value() && { return std::move(_checked()); }
    const std::string& error() const noexcept { return _error; }
    const std::string& kind() const noexcept { return _kind; }

private:
    T& _checked() const& {
        if (!_value) throw StateError("Result has no value: " + _error);
        return const_cast<T&>(*_value);
    }
    Result(std::optional<T> value, std::string error, std::string kind)
        : _value(std::move(value)), _error(std::move(error)), _kind(std::move(kind)) {}
    std::optional<T> _value;
    std::string _error;
    std::string _kind;
};

struct Unit {};

}  // namespace morvalen
