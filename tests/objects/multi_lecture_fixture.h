#pragma once

// Moved to tests/support/multi_lecture_school.h; kept so tests that include the old place still build.
#include "support/multi_lecture_school.h"
