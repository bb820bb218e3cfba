#pragma once

#include <functional>
#include <memory>
#include <string>

namespace morvalen {

// A statistic shown under an object list. No configuration defines one yet.
template <typename T>
struct StatConfig {
    std::string label;
    std::function<std::string(const std::vector<std::shared_ptr<T>>&)> value;
};

}  // namespace morvalen
