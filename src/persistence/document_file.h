#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/clock.h"
#include "persistence/document_validator.h"
#include "utils/json_structure.h"

namespace morvalen {

// Caps applied to a document or back-up file before anything trusts it, and to every document
// the program writes: what it writes it can always read again. The largest real schools save to
// about 18 MB and 4.5 million elements; the caps leave more than three times that room. The
// element cap bounds what the parser builds: a file of nothing but empty lists is cheap to write
// and dear to hold.
inline constexpr std::size_t maxDocumentFileBytes = std::size_t{64} << 20;
inline constexpr int maxDocumentNesting = 256;
inline constexpr std::size_t maxDocumentElements = 16000000;

// The caps in force: the ones above unless a test lowered them for a while.
struct DocumentLimits {
    std::size_t fileBytes = maxDocumentFileBytes;
    int nesting = maxDocumentNesting;
    std::size_t elements = maxDocumentElements;
};
DocumentLimits documentLimits();

// Lowers the caps for as long as it lives, for every reader and writer (workers too), so a test
// can reach them with a small school. Not for the program itself.
class ScopedDocumentLimits {
public:
    explicit ScopedDocumentLimits(DocumentLimits lowered);
    ~ScopedDocumentLimits();
    ScopedDocumentLimits(const ScopedDocumentLimits&) = delete;
    ScopedDocumentLimits& operator=(const ScopedDocumentLimits&) = delete;

private:
    DocumentLimits _previous;
};

// Why the readers would refuse this text of a document ("70000000 bytes (max 67108864)", "more
// than 16000000 elements", "nesting deeper than 256 levels"), or none. Every writer of documents
// asks before it writes.
std::optional<std::string> documentTextProblem(std::string_view text);
// "The document cannot be saved because it could not be opened again (" + the reason + "). The
// file on disk was not changed."
std::string unsavableDocumentMessage(const std::string& reason);
// Throws FormatError with that message when documentTextProblem finds a reason.
void refuseUnreadableDocumentText(std::string_view text);
// Writes a document's text to path atomically (writeFileAtomically), unless the readers would
// refuse it: then FormatError with unsavableDocumentMessage before anything is written, and the
// old file stays. The text's structure comes from its writer (JsonTextWriter::structure, the
// counts the readers' measure makes), so the text is not read again; when those counts pass a
// limit, the readers' own measure of the text names the reason. OsFileError as
// writeFileAtomically.
void writeDocumentText(const std::string& path, std::string_view text, const JsonStructure& structure);

// Parses the text of a document or back-up file, refusing nesting and more values, members and
// list items than documentLimits() allow; both are measured before anything is built. Throws FormatError "Invalid JSON
// format: " followed by the reason.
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
