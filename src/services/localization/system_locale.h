#pragma once

#include <functional>
#include <optional>
#include <string>

#include "services/localization/locale.h"

namespace morvalen {

// The user's primary locale as the environment states it: the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty, without codeset or modifier
// ("de_CH.UTF-8@euro" gives de_CH). "C" and "POSIX" mean no locale.
std::optional<Locale> systemLocale();

// The same reading over a given look-up of variables (tests).
std::optional<Locale> systemLocaleFrom(const std::function<std::optional<std::string>(const char* name)>& variable);

}  // namespace morvalen
