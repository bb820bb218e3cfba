/*
 * Counts what an import is about to build and stops it with a FormatError once a limit is passed.
 * Callers report a count before they create the records: checkGrid and checkListLength judge one
 * number by itself, while the take methods add to running totals kept in the object, so one
 * ImportBudget has to serve the whole import of a file. A count that lands exactly on a limit is
 * accepted.
 */
#include "import_export/import_budget.h"

#include <algorithm>
#include <limits>

#include "exceptions/errors.h"
#include "persistence/document_validator.h"
#include "utils/saturating_math.h"

namespace morvalen {

namespace {

constexpr auto maxEntries = static_cast<std::int64_t>(DocumentValidator::maxEntriesPerList);
constexpr auto maxRecords = static_cast<std::int64_t>(DocumentValidator::maxTotalEntities);

std::string n(std::int64_t value) {
    return std::to_string(value);
}

// a + b without overflow, clamped to the largest value.
// A negative count adds nothing; a sum past the 64-bit range stays at its top.
std::int64_t plusCount(std::int64_t a, std::int64_t b) {
    return saturatingAdd(a, std::max<std::int64_t>(0, b));
}

}  // namespace

void ImportBudget::checkGrid(std::int64_t days, std::int64_t slotsPerDay) {
    if (days > maxDays) {
        throw FormatError("The file's week has " + n(days) + " days; at most " + n(maxDays) + " are imported.");
    }
    if (slotsPerDay > maxSlotsPerDay) {
        throw FormatError("The file's days have " + n(slotsPerDay) + " slots; at most " + n(maxSlotsPerDay) +
                          " a day are imported.");
    }
}

void ImportBudget::takeEntries(const std::string& key, std::int64_t count) {
    // The first use of a key starts its total at 0. The total is raised before the test, so after
    // a throw the refused count is still included.
    std::int64_t& taken = _entries[key];
    taken = plusCount(taken, count);
    if (taken > maxEntries) {
        throw FormatError("The file would make more than " + n(maxEntries) + " entries in \"" + key +
                          "\"; a document holds at most " + n(maxEntries) + ".");
    }
    // The same entries also count toward the document total, so a caller of takeEntries must not
    // call takeRecords for them too.
    takeRecords(count);
}

void ImportBudget::takeRecords(std::int64_t count) {
    _records = plusCount(_records, count);
    if (_records > maxRecords) {
        throw FormatError("The file would make more than " + n(maxRecords) + " records; a document holds at most " +
                          n(maxRecords) + ".");
    }
}

void ImportBudget::checkListLength(const std::string& what, std::int64_t count) {
    if (count > maxEntries) {
        throw FormatError("The file asks for " + n(count) + " " + what + "; at most " + n(maxEntries) +
                          " are imported.");
    }
}

void ImportBudget::takeWishCells(std::int64_t count) {
    _wishCells = plusCount(_wishCells, count);
    if (_wishCells > maxWishCells) {
        throw FormatError("The file's wish grids would hold more than " + n(maxWishCells) + " cells.");
    }
}

}  // namespace morvalen
