#pragma once

// Moved to tests/support/validation_testing.h; kept so tests that include the old place still build.
#include "support/validation_testing.h"
