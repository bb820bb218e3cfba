/*
 * Checks the helpers that turn free text into sheet names, colours and times fit for a workbook.
 * Names pass through sanitizeSheetName with a shared set of used names, which makes them unique
 * within one workbook; the other helpers keep no state.
 */
#include "export/excel/excel_format_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "utils/text.h"

namespace morvalen {
namespace {

// The set starts empty for each list and is carried from name to name, so suffixes depend on the
// order of the names.
std::vector<std::string> sanitizedInOrder(const std::vector<std::string>& names) {
    std::set<std::string> used;
    std::vector<std::string> result;
    for (const auto& name : names) result.push_back(sanitizeSheetName(name, used));
    return result;
}

TEST(SheetNames, CleanedShortenedAndMadeUnique) {
    const std::string forty(40, 'x');
    std::string accented;
    for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";            // é
    std::string emoji = std::string(30, 'a') + "\xF0\x9F\x98\x80";  // 30 letters and one pair

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // A suffix counts towards the limit of 31: " (2)" takes 4, leaving 27 letters. Length is in
    // UTF-16 units, so 31 accented letters fit (62 bytes), while 30 letters plus an emoji of two
    // units make 32 and the emoji is dropped whole.
    const std::vector<Case> cases = {
        {{"5A", "5A", "5A"}, {"5A", "5A (2)", "5A (3)"}},
        {{forty, forty}, {std::string(31, 'x'), std::string(27, 'x') + " (2)"}},
        {{"a/b:c"}, {"a b c"}},
        {{"[]:*?/\\'"}, {"Sheet"}},
        {{"", "  "}, {"Sheet", "Sheet (2)"}},
        {{"  Year 1:\t\t1A  "}, {"Year 1 1A"}},
        {{accented}, {accented.substr(0, 62)}},
        {{"5a", "5A"}, {"5a", "5A (2)"}},
        {{"\xC3\x84rzte", "\xC3\xA4RZTE"}, {"\xC3\x84rzte", "\xC3\xA4RZTE (2)"}},
        {{std::string("5\x01") + "A"}, {"5A"}},
        {{emoji}, {std::string(30, 'a')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        const auto result = sanitizedInOrder(c.names);
        EXPECT_EQ(result, c.expected);
        for (const auto& name : result) {
            EXPECT_LE(text::utf16Length(name), maxSheetNameLength);
            EXPECT_EQ(text::encodeUtf8(text::decodeUtf8(name)), name);  // whole characters only
        }
    }
}

TEST(ExcelFormat, ColoursAndTimes) {
    EXPECT_EQ(normalizeHex(std::string("#aabbcc")), "AABBCC");
    // Of eight digits the first six are kept.
    EXPECT_EQ(normalizeHex(std::string(" #AaBbCcDd ")), "AABBCC");
    EXPECT_EQ(normalizeHex(std::string("red")), std::nullopt);
    EXPECT_EQ(normalizeHex(std::string("#abc")), std::nullopt);
    EXPECT_EQ(normalizeHex(std::nullopt), std::nullopt);
    EXPECT_EQ(contrastFontColor("AABBCC"), "000000");
    EXPECT_EQ(contrastFontColor("202020"), "FFFFFF");
    // Unreadable colours fall back to black text.
    EXPECT_EQ(contrastFontColor("zz"), "000000");

    EXPECT_EQ(shortTime("8:5"), "08:05");
    EXPECT_EQ(shortTime("08:00:00"), "08:00");
    EXPECT_EQ(shortTime(" noon "), "noon");
    // Text that does not read as hour and minute is only trimmed.
    EXPECT_EQ(shortTime("8"), "8");
    EXPECT_EQ(timeRangeLabel("8:0", "9:45"), "08:00-09:45");
}

}  // namespace
}  // namespace morvalen
