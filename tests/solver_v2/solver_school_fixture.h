#pragma once

// Moved to tests/support/solver_school.h; kept so tests that include the old place still build.
#include "support/solver_school.h"
