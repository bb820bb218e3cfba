#pragma once

#include "ui/dialogs/import/import_wizard_model.h"

namespace morvalen {

class Executor;

// The wizard's converters of this build: one row per origin, each running that origin's
// converter service on the executor.
ImportConverterTable standardImportConverters(Executor& executor);

}  // namespace morvalen
