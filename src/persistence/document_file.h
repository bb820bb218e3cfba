#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/clock.h"
#include "persistence/document_validator.h"

namespace morvalen {

// Caps applied to a document or back-up file before anything trusts it. Real documents hold
// 0.25 to 4 MB; the caps leave more than ten times that room. The element cap bounds what the
// parser builds: a file of nothing but empty lists is cheap to write and dear to hold.
inline constexpr std::size_t maxDocumentFileBytes = std::size_t{64} << 20;
inline constexpr int maxDocumentNesting = 256;
inline constexpr std::size_t maxDocumentElements = 4000000;

// Parses the text of a document or back-up file, refusing nesting deeper than
// maxDocumentNesting and more than maxDocumentElements values, members and list items; both are
// measured before anything is built. Throws FormatError "Invalid JSON format: " followed by the
// reason.
nlohmann::ordered_json parseDocumentText(std::string_view text);
// The same, also giving the extent of the tree built (its deepest value and longest text).
nlohmann::ordered_json parseDocumentText(std::string_view text, TreeExtent& extent);

// The school body as Save writes it: every object (at any depth) holding "status", "day" and
// "hour" whose "status" is 2 (autolocated) gets 4 (free), positions kept.
void writeAutolocatedAsFree(nlohmann::ordered_json& body);

// The directory of never-saved documents: a directory of this user's own inside the system's
// temporary directory, created owner-only when missing. Throws FileSystemError when it cannot be
// made or is not safely ours (another owner, a symbolic link, open to others).
std::string temporaryDocumentsDirectory();

// Reserves "untitled_" + milliseconds + ".mvx" in that directory by creating the file
// exclusively (the next millisecond when the name is taken) and returns its path.
std::string createTemporaryDocumentPath(const Clock& clock = systemClock());

// The system's temporary directory: $TMPDIR when it is absolute, else "/tmp".
std::string systemTemporaryDirectory();

// Whether path lies inside directory, comparing normalised path components ("/tmpx/a" is not
// inside "/tmp").
bool pathIsInside(std::string_view path, std::string_view directory);

}  // namespace morvalen
