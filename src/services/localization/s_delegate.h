#pragma once

#include "generated/s.h"
#include "interfaces/task.h"
#include "services/localization/locale.h"

namespace morvalen {

// What the screen tree asks for its message table. The table is built synchronously, so the
// task of load() ends as soon as it is started.
class SDelegate {
public:
    bool isSupported(const Locale& locale) const;
    Task<S> load(Locale locale) const;
    // Tables never change, so a delegate never asks for the ones it gave to be rebuilt.
    bool shouldReload(const SDelegate& old) const;
};

}  // namespace morvalen
