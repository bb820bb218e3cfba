/*
 * Parses a decimal integer, falling back to 0 when parsing fails.
 */
#include "utils/conversion_utilities.h"

#include "utils/text.h"

namespace morvalen {

std::int64_t ConversionUtilities::stringToInt(std::string_view text) {
    return text::parseDecimalTrimmed(text).value_or(0);
}

}  // namespace morvalen
