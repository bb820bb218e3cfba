/*
 * Finds the user's locale by trying environment variables in order of precedence, with the look-up
 * passed in as a function.
 */
#include "services/localization/system_locale.h"

#include <cstdlib>

namespace morvalen {

std::optional<Locale> systemLocaleFrom(const std::function<std::optional<std::string>(const char* name)>& variable) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = variable(name);
        if (!value || value->empty()) {
            continue;
        }
        std::string text = *value;
        if (std::string_view(name) == "LANGUAGE") {
            // "de_CH:fr" gives "de_CH"; an empty first entry, as in ":fr", moves on to the next
            // variable.
            text = text.substr(0, text.find(':'));
            if (text.empty()) {
                continue;
            }
        }
        text = text.substr(0, text.find_first_of(".@"));
        if (text.empty() || text == "C" || text == "POSIX") {
            // Ends the search instead of trying the next variable: with LC_ALL set to "C.UTF-8",
            // LANG is not consulted.
            return std::nullopt;
        }
        return Locale::parse(text);
    }
    return std::nullopt;
}

std::optional<Locale> systemLocale() {
    return systemLocaleFrom([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
}

}  // namespace morvalen
