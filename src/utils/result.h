#pragma once

#include <optional>
#include <string>
#include <utility>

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
    const T& value() const& { return *_value; }
    T& value() & { return *_value; }
    T&& value() && { return std::move(*_value); }
    const std::string& error() const { return _error; }
    const std::string& kind() const { return _kind; }

private:
    Result(std::optional<T> value, std::string error, std::string kind)
        : _value(std::move(value)), _error(std::move(error)), _kind(std::move(kind)) {}
    std::optional<T> _value;
    std::string _error;
    std::string _kind;
};

struct Unit {};

}  // namespace morvalen
