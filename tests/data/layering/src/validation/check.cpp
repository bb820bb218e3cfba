// A check that reaches up into the document environment: the layering check must refuse it.
#include "validation/check.h"
#include "environment/document.h"
