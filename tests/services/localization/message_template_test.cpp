#include "services/localization/message_template.h"

#include <gtest/gtest.h>

namespace morvalen::l10n {
namespace {

// "{count, plural, zero{No sessions} one{One session} other{{count} sessions}} in {room}"
// laid out by hand, so the joining is tested apart from the generated tables.
constexpr char kPool[] = "No sessionsOne session sessions in ";
constexpr Segment kSegments[] = {
    {SegmentKind::plural, 0, 0, 0},     // 0: the message
    {SegmentKind::literal, 0, 31, 4},   // 1: " in "
    {SegmentKind::argument, 1, 0, 0},   // 2: {room}
    {SegmentKind::literal, 0, 0, 11},   // 3: zero form
    {SegmentKind::literal, 0, 11, 11},  // 4: one form
    {SegmentKind::argument, 0, 0, 0},   // 5: other form: {count}
    {SegmentKind::literal, 0, 22, 9},   //    " sessions"
    {SegmentKind::plural, 0, 1, 0},     // 7: the same block without a zero form
};
constexpr PluralBlock kPlurals[] = {
    {0, true, {3, 1}, {4, 1}, {5, 2}},
    {0, false, {0, 0}, {4, 1}, {5, 2}},
};
constexpr SegmentRange kMessages[] = {{0, 3}, {7, 1}};
constexpr TextData kData{kPool, kSegments, kPlurals, kMessages};
constexpr std::uint32_t kWithZero[] = {0};
constexpr std::uint32_t kWithoutZero[] = {1};

std::string render(const char* language, const std::uint32_t* message, long long count) {
    const LanguageTable table{language, message, "1", &kData};
    const Argument args[] = {Argument(count), Argument(std::string_view("Lab"))};
    return renderMessage(table, 0, args);
}

TEST(MessageTemplateTest, ZeroFormWinsForZeroInEveryLanguage) {
    EXPECT_EQ(render("en", kWithZero, 0), "No sessions in Lab");
    EXPECT_EQ(render("fr", kWithZero, 0), "No sessions in Lab");
    EXPECT_EQ(render("en", kWithZero, 1), "One session in Lab");
    EXPECT_EQ(render("en", kWithZero, 2), "2 sessions in Lab");
    EXPECT_EQ(render("en", kWithZero, -1), "One session in Lab");
}

TEST(MessageTemplateTest, WithoutZeroFormZeroFollowsTheLanguage) {
    EXPECT_EQ(render("en", kWithoutZero, 0), "0 sessions");
    EXPECT_EQ(render("de", kWithoutZero, 0), "0 sessions");
    EXPECT_EQ(render("fr", kWithoutZero, 0), "One session");
    EXPECT_EQ(render("pt", kWithoutZero, 0), "One session");
    EXPECT_EQ(render("pt", kWithoutZero, 1000000), "1000000 sessions");
}

}  // namespace
}  // namespace morvalen::l10n
