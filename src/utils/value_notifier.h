#pragma once

#include <utility>

#include "utils/change_notifier.h"

namespace morvalen {

// One value and the listeners that redraw when it changes: setting an equal value notifies nobody.
template <typename T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T initial = T()) : _value(std::move(initial)) {}

    const T& value() const noexcept { return _value; }
    void setValue(T value) {
        if (value == _value) {
            return;
        }
        _value = std::move(value);
        notifyListeners();
    }

private:
    T _value;
};

}  // namespace morvalen
