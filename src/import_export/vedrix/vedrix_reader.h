#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// Names in Vedrix files write accented and special letters as entity names behind "&" or "_"
// ("_eacute;"): each of the table's names replaced by its letter, the table's entries one after
// the other.
std::string denormalize(std::string_view text);

// Reads Vedrix ".hor" files: a ZIP archive holding the timetable's XML, or that XML itself, in
// Latin-1, turned into the school object of a converted document.
class VedrixReader {
public:
    // The source text: the first entry named "horario.hor" or ending in ".xml" of an archive,
    // else the whole file, decoded as Latin-1. An archive beyond the unpacking caps is refused
    // (ZipCapError), never read as text.
    static std::string sourceText(std::string_view bytes);

    // Every "&" escaped, parsed strictly (an entity declaration is refused), then built. Group
    // lectures and sub-lectures take ids from counters of this conversion, from 1; the document's
    // reader raises its own counters above them. Throws a FormatError beyond the import budget.
    // The sections of the file it does not read are named, with their entries, in `warnings`.
    static nlohmann::ordered_json parseXmlToSchool(std::string_view text, std::vector<std::string>* warnings = nullptr);
};

}  // namespace morvalen
