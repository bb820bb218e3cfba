/*
 * Checks how delimited Untis GPU text becomes a UntisGpuData record, from the smallest step to the
 * whole. The separator is detected, text is cut into rows and fields, and helpers trim and convert
 * single fields before parse is tried on all the texts together. Rows without a usable key are
 * expected to disappear, whereas an unreadable number elsewhere costs just that value.
 */
#include "import_export/untis/untis_gpu_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

using GpuFields = std::vector<std::string>;

TEST(UntisGpuParserSplitting, SeparatorsQuotesAndTildes) {
    EXPECT_EQ(UntisGpuParser::detectSeparator("a;b,c"), ';') << "a tie of one each gives ;";
    EXPECT_EQ(UntisGpuParser::detectSeparator("a,b,c;d"), ',');
    // With neither separator present the answer is a comma, unlike the tie of one each.
    EXPECT_EQ(UntisGpuParser::detectSeparator("abc"), ',');
    // Counting the quoted ones would give two of each, and that tie would go to the semicolon.
    EXPECT_EQ(UntisGpuParser::detectSeparator("\"x;y;z\",b,c"), ',') << "quoted separators are not counted";
    EXPECT_EQ(UntisGpuParser::detectSeparator("\"a\nb;c;d\",e"), ',') << "quotes persist across lines";

    const struct {
        const char* line;
        char separator;
        GpuFields fields;
    } cases[] = {
        {"a;b,c", ';', {"a", "b,c"}},
        {"\"x;y\";z", ';', {"x;y", "z"}},
        {"\"say \"\"hi\"\"\";2", ';', {"say \"hi\"", "2"}},
        {"ab\"c;d\"e;f", ';', {"abc;de", "f"}},
        {"a;", ';', {"a", ""}},
        {";;", ';', {"", "", ""}},
        {"\"open;end", ';', {"open;end"}},
        {"", ';', {""}},
    };
    // Two separators make three fields, and an empty line still makes one. A quote switches
    // quoting on or off even inside a field, a doubled one within quotes is a literal quote, and
    // an unclosed one runs to the end of the line.
    for (const auto& c : cases) EXPECT_EQ(UntisGpuParser::splitLine(c.line, c.separator), c.fields) << c.line;

    EXPECT_EQ(UntisGpuParser::_tilde("5a~5b~ ~"), (GpuFields{"5a", "5b"}));
    EXPECT_EQ(UntisGpuParser::_int(" +7 "), 7);
    EXPECT_EQ(UntisGpuParser::_int("-3"), -3);
    EXPECT_EQ(UntisGpuParser::_int("3x"), std::nullopt);
    // Twenty digits exceed a 64-bit integer, and the result is no value, not a clipped one.
    EXPECT_EQ(UntisGpuParser::_int("99999999999999999999"), std::nullopt);
}

TEST(UntisGpuParserRows, BlankLinesLineEndsAndMarks) {
    // The literal is split after the mark because a hex escape takes in the hex digits behind it,
    // so the "1" would join the escape.
    const auto rows =
        UntisGpuParser::_rows(std::string("\xEF\xBB\xBF"
                                          "1;2\r\n\r\n  \n;;\r\n3;4"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (GpuFields{"\xEF\xBB\xBF"
                                  "1",
                                  "2"}));
    EXPECT_EQ(rows[1], (GpuFields{"", "", ""})) << "a line of separators is not blank";
    EXPECT_EQ(rows[2], (GpuFields{"3", "4"}));
    EXPECT_EQ(UntisGpuParser::_at(rows[0], 0), "1") << "the byte-order mark is trimmed away";
    // Reading past the end of a row gives an empty field, so short rows need no padding.
    EXPECT_EQ(UntisGpuParser::_at(rows[0], 9), "");
    EXPECT_TRUE(UntisGpuParser::_rows(std::nullopt).empty());
}

TEST(UntisGpuParserRecords, EveryFileItsColumns) {
    UntisGpuTexts texts;
    texts.classes = "5A;Class 5A\n;nameless\n5B\n";
    // Column 0 is the short name, 1 the surname, 28 the first name and 32 the email, so 33 is the
    // least size that holds them.
    GpuFields columns(33);
    columns[0] = "SMI";
    columns[1] = "Smith";
    columns[28] = "Ann";
    columns[32] = "ann@example.org";
    std::string teacherRow;
    for (std::size_t i = 0; i < columns.size(); ++i) teacherRow += (i ? ";" : "") + columns[i];
    texts.teachers = teacherRow + "\nJON\n";
    // Capacity is column 7. The "3O" of R2 ends in a letter, so it is no number.
    texts.rooms = "R1;Lab;;;;;;30\nR2;;;;;;;3O\nR3\n";
    texts.subjects = "MA;Maths\nPE\n";
    // Column 0 is the lesson number, 1 the periods, 4 the classes and 7 the rooms. Lesson 13 stays
    // although "abc" gives no period count.
    texts.lessons =
        "\xEF\xBB\xBF"
        "12;4;;;5a~5b~ ~;T;MA;R1~R2\nx;1;;;5a;T;MA\n0;1;;;5a;T;MA\n13;abc\n";
    texts.timetable = "12;5a;T;MA;R1;2;3\n12;5b;T;MA;;x;\nbad;5a\n";
    texts.students = "Kim\n;\nLee\n";
    const UntisGpuData data = UntisGpuParser::parse(texts);

    ASSERT_EQ(data.classes.size(), 2u);
    EXPECT_EQ(data.classes[0].displayName(), "Class 5A");
    EXPECT_EQ(data.classes[1].displayName(), "5B");
    ASSERT_NE(data.classByShort("5B"), nullptr);
    // The lookup is case sensitive.
    EXPECT_EQ(data.classByShort("5b"), nullptr);
    ASSERT_EQ(data.teachers.size(), 2u);
    EXPECT_EQ(data.teachers[0].name(), "Ann Smith");
    EXPECT_EQ(data.teachers[0].email, "ann@example.org");
    // A row with just a short name uses it as the full name.
    EXPECT_EQ(data.teachers[1].name(), "JON");
    ASSERT_EQ(data.rooms.size(), 3u);
    EXPECT_EQ(data.rooms[0].capacity, 30);
    EXPECT_EQ(data.rooms[1].capacity, std::nullopt);
    EXPECT_EQ(data.rooms[1].displayName(), "R2");
    EXPECT_EQ(data.subjects.size(), 2u);
    ASSERT_EQ(data.lessons.size(), 2u) << "rows without a lesson number of at least 1 are skipped";
    EXPECT_EQ(data.lessons[0].number, 12) << "the byte-order mark does not hide the first number";
    EXPECT_EQ(data.lessons[0].classCodes, (GpuFields{"5a", "5b"}));
    EXPECT_EQ(data.lessons[0].roomCodes, (GpuFields{"R1", "R2"}));
    EXPECT_EQ(data.lessons[0].periodsPerWeek, 4);
    EXPECT_EQ(data.lessons[1].periodsPerWeek, 0);
    EXPECT_TRUE(data.lessons[1].classCodes.empty());
    ASSERT_EQ(data.timetable.size(), 2u);
    EXPECT_EQ(data.timetable[0].day, 2);
    EXPECT_EQ(data.timetable[0].period, 3);
    EXPECT_EQ(data.timetable[1].day, 0) << "a day that is no number stays, unplaced";
    EXPECT_EQ(data.students.size(), 2u);
}

}  // namespace
}  // namespace morvalen
