#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import_export/asc/asc_data.h"

namespace morvalen {

// Reads aSc Timetables XML exports into AscTimetable. Stateless.
class AscXmlParser {
public:
    // "ascttversion" in the first 4000 characters, or "<timetable" with "<lessons" or "<periods".
    static bool looksLikeAsc(std::string_view text);
    // Throws XmlFormatError (XmlRefusedError for entity declarations) when the text is not
    // well-formed XML; other irregularities read as the records' defaults.
    static AscTimetable parse(std::string_view text);
    // "8:05" → 485; none unless the text is two integers around one ":".
    static std::optional<std::int64_t> minutesOf(std::string_view text);
    // "12, ,13" → 12, 13.
    static std::vector<std::string> idList(std::string_view text);
};

}  // namespace morvalen
