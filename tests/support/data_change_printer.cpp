// Apart from the other printers: the sanitized documents tests link without the environment layer.

#include <ostream>

#include "environment/data_change.h"
#include "support/printers.h"

namespace morvalen {

void PrintTo(const DataChange& change, std::ostream* out) {
    *out << change.toString();
}

}  // namespace morvalen
