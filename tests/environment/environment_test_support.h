#pragma once

// Moved to tests/support/document_testing.h; kept so tests that include the old place still build.
#include "support/document_testing.h"
