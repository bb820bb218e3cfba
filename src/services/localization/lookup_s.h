#pragma once

#include <array>
#include <string_view>

#include "generated/s.h"
#include "services/localization/locale.h"

namespace morvalen {

// The languages of the user interface, in the order in which a locale is matched.
inline constexpr std::array<std::string_view, 8> kSupportedLanguages{"ca", "de", "en", "es", "et", "fr", "it", "pt"};

// True when the locale's canonical language code is one of the supported languages;
// script and region play no part.
bool isSupported(const Locale& locale);

// A new table of the locale's language ("pt_BR" gives the Portuguese table). Throws
// ArgumentError for any other language, naming the locale.
S lookupS(const Locale& locale);

// The same for a locale in text form ("en", "pt_BR", "en-US"); text that is no locale
// fails like an unsupported one.
S lookupS(std::string_view locale);

}  // namespace morvalen
