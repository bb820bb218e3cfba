#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// A JSON value held by a class whose header may only see nlohmann/json_fwd.hpp. Copies are deep,
// so two holders never share a value. An empty holder stands for "no value" (not JSON null).
class OwnedJson {
public:
    OwnedJson();
    OwnedJson(const nlohmann::ordered_json& value);  // NOLINT: implicit, a value is a holder
    OwnedJson(nlohmann::ordered_json&& value);       // NOLINT
    OwnedJson(const OwnedJson& other);
    OwnedJson(OwnedJson&& other) noexcept;
    OwnedJson& operator=(const OwnedJson& other);
    OwnedJson& operator=(OwnedJson&& other) noexcept;
    ~OwnedJson();

    bool hasValue() const { return static_cast<bool>(_value); }
    explicit operator bool() const { return hasValue(); }
    // The value; throws StateError when empty.
    const nlohmann::ordered_json& get() const;
    nlohmann::ordered_json& get();
    // The value, or JSON null when empty.
    nlohmann::ordered_json valueOrNull() const;
    void reset();

private:
    std::unique_ptr<nlohmann::ordered_json> _value;
};

}  // namespace morvalen
