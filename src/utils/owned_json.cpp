/*
 * Keeps an optional JSON value on the heap, with a null pointer meaning that none is held. The
 * members that copy or destroy it are defined here because they need the complete JSON type, which
 * the header only forward-declares.
 */
#include "utils/owned_json.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

OwnedJson::OwnedJson() = default;
OwnedJson::OwnedJson(const nlohmann::ordered_json& value) : _value(std::make_unique<nlohmann::ordered_json>(value)) {}
OwnedJson::OwnedJson(nlohmann::ordered_json&& value)
    : _value(std::make_unique<nlohmann::ordered_json>(std::move(value))) {}
OwnedJson::OwnedJson(const OwnedJson& other)
    : _value(other._value ? std::make_unique<nlohmann::ordered_json>(*other._value) : nullptr) {}
OwnedJson::OwnedJson(OwnedJson&& other) noexcept = default;
OwnedJson& OwnedJson::operator=(const OwnedJson& other) {
    if (this != &other) {
        // The copy is finished before the old value is released, so a copy that throws leaves this
        // holder as it was.
        _value = other._value ? std::make_unique<nlohmann::ordered_json>(*other._value) : nullptr;
    }
    return *this;
}
OwnedJson& OwnedJson::operator=(OwnedJson&& other) noexcept = default;
OwnedJson::~OwnedJson() = default;

const nlohmann::ordered_json& OwnedJson::get() const {
    if (!_value) {
        throw StateError("No JSON value held");
    }
    return *_value;
}

nlohmann::ordered_json& OwnedJson::get() {
    if (!_value) {
        throw StateError("No JSON value held");
    }
    return *_value;
}

// Returns a deep copy, so changing the result leaves the holder alone.
nlohmann::ordered_json OwnedJson::valueOrNull() const {
    return _value ? *_value : nlohmann::ordered_json();
}

void OwnedJson::reset() {
    _value.reset();
}

}  // namespace morvalen
