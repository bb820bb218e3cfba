#pragma once

#include <string>
#include <vector>

#include "services/localization/message_template.h"

namespace morvalen::l10n {

// Checks the generated table of one language against the key catalogue: every key has a
// template, every argument it refers to is declared, a plural count is an integer, and it
// uses exactly the arguments the English text uses. One line per fault, naming the key.
std::vector<std::string> checkLanguageTable(const LanguageTable& table);

// The number of keys for which the language still shows the English text.
std::size_t fallbackCount(const LanguageTable& table);

}  // namespace morvalen::l10n
