#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace morvalen {

// What a converter may build from one file. Numbers in a file size the build (a week of days, a
// lesson's weekly count, a wish grid per record), so a tiny file could ask for more memory than
// the machine has; every converter checks here before it builds, and refuses with a FormatError
// that names the limit. The record limits are those the document guard applies when the
// converted file is opened, so nothing refused here could have been opened.
class ImportBudget {
public:
    static constexpr std::int64_t maxDays = 1000;
    static constexpr std::int64_t maxSlotsPerDay = 288;
    static constexpr std::int64_t maxWishCells = 20'000'000;

    // A week grid of `days` days with `slotsPerDay` slots on each.
    static void checkGrid(std::int64_t days, std::int64_t slotsPerDay);
    // `count` more entries of the school's list `key` ("sessions", "professors", …), and as many
    // records toward the whole document's.
    void takeEntries(const std::string& key, std::int64_t count);
    // `count` more records nested in others (student groups, lectures, sub-lectures).
    void takeRecords(std::int64_t count);
    // A list of `count` entries inside one record (a lecture's distribution).
    static void checkListLength(const std::string& what, std::int64_t count);
    // `count` more wish cells over every grid of the document.
    void takeWishCells(std::int64_t count);

private:
    std::map<std::string, std::int64_t> _entries;
    std::int64_t _records = 0;
    std::int64_t _wishCells = 0;
};

}  // namespace morvalen
