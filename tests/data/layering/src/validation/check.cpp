// A check that reaches up into the document environment: the layering check must refuse it.
#include "environment/document.h"
#include "validation/check.h"
