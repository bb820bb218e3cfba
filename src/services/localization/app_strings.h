#pragma once

#include "generated/s.h"
#include "services/localization/locale.h"

namespace morvalen {

// The process-wide table for code without a screen (entity lists, validation problems,
// solver status lines). English until `updateAppStrings` first runs. Returned by value:
// a table taken earlier keeps its language when the current one is replaced.
S appStrings();

// Replaces the process-wide table by `lookupS(locale)`; throws ArgumentError, and keeps
// the current table, for an unsupported language.
void updateAppStrings(const Locale& locale);

}  // namespace morvalen
