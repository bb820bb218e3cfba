/*
 * Checks the catalogue of school systems, nested as country, cycles, years and lectures. Small
 * inline texts test the parser's order and strictness, and the shipped asset is then loaded to
 * check its content.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/school_system_data.h"
#include "exceptions/errors.h"

namespace morvalen {
namespace {

// Names outside ASCII must come through unchanged, and a year with an empty lecture list is valid
// input.
TEST(SchoolSystemData, ReadsTheNestingInOrder) {
    const SchoolSystemData data = SchoolSystemData::parse(R"({"systems": [
        {"country": "Eesti", "cycles": [
            {"name": "Gümnaasium", "years": [
                {"name": "10. klass", "lectures": ["Matemaatika", "Füüsika"]},
                {"name": "11. klass", "lectures": []}]}]}]})");
    ASSERT_EQ(data.systems.size(), 1u);
    EXPECT_EQ(data.systems[0].country, "Eesti");
    const SchoolCycle& cycle = data.systems[0].cycles.at(0);
    EXPECT_EQ(cycle.name, "Gümnaasium");
    ASSERT_EQ(cycle.years.size(), 2u);
    EXPECT_EQ(cycle.years[0].lectures, (std::vector<std::string>{"Matemaatika", "Füüsika"}));
    EXPECT_TRUE(cycle.years[1].lectures.empty());
}

// The cases go down the nesting, each with a key missing or of the wrong type, such as the number
// 3 among the lecture names; the last one is cut off in the middle.
TEST(SchoolSystemData, EveryKeyIsRequiredAndTyped) {
    const char* broken[] = {
        R"([])",
        R"({})",
        R"({"systems": {}})",
        R"({"systems": [{"cycles": []}]})",
        R"({"systems": [{"country": 7, "cycles": []}]})",
        R"({"systems": [{"country": "X", "cycles": [{"name": "C"}]}]})",
        R"({"systems": [{"country": "X", "cycles": [{"name": "C", "years": [{"name": "Y"}]}]}]})",
        R"({"systems": [{"country": "X", "cycles": [{"name": "C", "years": [{"name": "Y", "lectures": ["Maths", 3]}]}]}]})",
        R"({"systems": [)",
    };
    for (const char* text : broken) EXPECT_THROW(SchoolSystemData::parse(text), FormatError) << text;
}

// Stricter than the parser: an empty lecture list parses, but the shipped catalogue may not
// contain one.
TEST(SchoolSystemData, ShippedCatalogueCoversEveryLanguageOfTheProgram) {
    const SchoolSystemData data = SchoolSystemData::load(std::string(MV_SOURCE_DIR) + "/assets");
    EXPECT_EQ(data.systems.size(), 8u);
    for (const SchoolSystem& system : data.systems) {
        EXPECT_FALSE(system.cycles.empty()) << system.country;
        for (const SchoolCycle& cycle : system.cycles) {
            EXPECT_FALSE(cycle.years.empty()) << cycle.name;
            for (const SchoolYear& year : cycle.years) EXPECT_FALSE(year.lectures.empty()) << year.name;
        }
    }
}

// load takes the assets folder. A missing file gives FileSystemError, which callers can tell from
// the FormatError of bad content.
TEST(SchoolSystemData, MissingAssetIsAFileSystemError) {
    EXPECT_THROW(SchoolSystemData::load(std::string(MV_SOURCE_DIR) + "/no-such-assets"), FileSystemError);
}

}  // namespace
}  // namespace morvalen
