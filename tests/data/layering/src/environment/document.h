#pragma once
#include "validation/check.h"
