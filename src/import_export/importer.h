#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import_export/converted_document.h"
#include "import_export/import_budget.h"
#include "interfaces/task.h"
#include "utils/owned_json.h"

namespace morvalen {

class Executor;

// What one importer produced: the school object written, how many it wrote of the records every
// format knows (zero where a format has none), and what was assumed or not carried. Each format's
// result adds the counts of its own kinds of group and record.
struct ImportResult {
    OwnedJson school;
    std::int64_t teacherCount = 0;
    std::int64_t roomCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    // One text per kind of warning, in the order raised.
    std::vector<std::string> warnings;
    // Schedulable sessions written with a place and without (a lesson of several classes counted
    // as the format says).
    std::int64_t placedCount = 0;
    std::int64_t unplacedCount = 0;
};

// "<service>: imported 3 teachers, 2 rooms, 1 years, 4 classes, 9 lectures (1 optional, 20 placed,
// 6 unplaced) -> <output path>", with the format's word for its years ("years", "grades", …).
void logImportCounts(std::string_view service, const ImportResult& result, std::string_view yearWord,
                     std::int64_t years, std::int64_t classes, const std::string& outputPath);

// What a converter service answers: where it wrote the document, and what its importer produced.
template <typename Result>
struct ConversionResult {
    std::string outputPath;
    Result result;
};

// What a converter that builds the document in one pass answers besides its output path: what
// was assumed and what of the file was not carried, with counts.
struct ImportNotes {
    std::vector<std::string> warnings;
};

// Every converter service's door: the source at a path (a file, or a folder) read off the event
// loop, converted, and the document written to the output path atomically; nothing is written
// when it fails.
template <typename Result>
using ConvertFile = Task<ConversionResult<Result>> (*)(Executor& executor, std::string sourcePath,
                                                       std::string outputPath);

// What every importer keeps while it builds the school of one file: one counter every record's
// id comes from (from 1), the warnings (each raised once), and the budget what it builds is
// counted against. An importer builds once; a format's importer adds only its own reading.
// The road of a converter that names every failure in one message: the source must exist
// ("File not found: " + path); "<service>: Processing <path>" is logged; the source's bytes are
// read off the event loop and `convert(bytes, &warnings)` makes the envelope, which is written.
// A failure of reading, converting or writing is logged as "<service>: Error parsing <path>:
// <reason>" and thrown as FormatError(failurePrefix + reason); success is logged as
// "<service>: <doneWords> <output path>".
Task<ConversionResult<ImportNotes>> convertNamingFailures(
    Executor& executor, std::string sourcePath, std::string outputPath, std::string service, std::string failurePrefix,
    std::string doneWords,
    std::function<nlohmann::ordered_json(const std::string&, std::vector<std::string>*)> convert);

class Importer {
protected:
    std::int64_t _id() { return _nextId++; }
    void _warnOnce(std::string_view code, std::string text) { _warnings.warnOnce(code, std::move(text)); }
    // The start of every teacher and room record: one more entry of the school's list `key`
    // ("professors", "rooms") and its wish grid of `wishCells` counted against the budget, then
    // the record's id.
    std::int64_t _takeWisherEntry(const std::string& key, std::int64_t wishCells) {
        _budget.takeEntries(key, 1);
        _budget.takeWishCells(wishCells);
        return _id();
    }
    // The last step of a build: the teachers and rooms the school lists counted, the school and
    // the warnings into the result.
    void _finish(ImportResult& result, nlohmann::ordered_json school) {
        const auto listed = [&](const char* key) -> std::int64_t {
            const auto found = school.find(key);
            return found != school.end() && found->is_array() ? static_cast<std::int64_t>(found->size()) : 0;
        };
        result.teacherCount = listed("professors");
        result.roomCount = listed("rooms");
        result.warnings = _warnings.texts();
        result.school = std::move(school);
    }

    std::int64_t _nextId = 1;
    ImportWarnings _warnings;
    ImportBudget _budget;
};

}  // namespace morvalen
