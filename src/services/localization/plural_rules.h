#pragma once

#include <string_view>

namespace morvalen::l10n {

// The plural categories of the Unicode CLDR plural rules.
enum class PluralCategory { zero, one, two, few, many, other };

enum class PluralForm { zero, one, other };

// The CLDR category of the whole number `count` in `language` (a canonical code such as
// "fr"). The program's eight languages are known; any other language is treated like
// English. Negative counts take the category of their absolute value, as CLDR does.
PluralCategory pluralCategory(std::string_view language, long long count);

// The form a plural message shows: its zero form for exactly 0 where it has one, its
// one form for exactly 1, else by the category (one → one, zero → zero where present,
// every other category → other).
PluralForm choosePluralForm(std::string_view language, long long count, bool hasZeroForm);

}  // namespace morvalen::l10n
