#pragma once

// Moved to tests/support/session_school.h; kept so tests that include the old place still build.
#include "support/session_school.h"
