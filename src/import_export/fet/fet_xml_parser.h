#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "import_export/fet/fet_data.h"
#include "xml/strict_xml.h"

namespace morvalen {

// Reads FET ".fet" project files into FetData. Stateless.
class FetXmlParser {
public:
    // Cheap test on the first 4000 characters: "<fet" and one of "<Days_List",
    // "Institution_Name", "Activities_List".
    static bool looksLikeFet(std::string_view text);
    // Throws XmlFormatError when the text is not well-formed XML or declares entities; every other
    // irregularity gives empty or default values.
    static FetData parse(std::string_view text);
    // Start of an hour name in minutes since midnight: "8.30" → 510, "08:00-08:45" → 480; none
    // when the name does not begin with one or two digits, ":" or ".", and two digits.
    static std::optional<std::int64_t> _minutes(std::string_view hourName);
    // End of an hour named as a range: "07:50 - 08:18" and "7.50-8.18" → 498; none otherwise.
    static std::optional<std::int64_t> _endMinutes(std::string_view hourName);
};

}  // namespace morvalen
