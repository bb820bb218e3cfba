/*
 * Checks how teachers' names are turned into short codes and kept out of uploaded text. forNames
 * builds one code per given name and the written forms that scrub then looks for.
 * redactQuotedNames works without a name list and blanks quoted runs that look like names.
 * anonymiseSolverUpload is tested on whole payloads: it takes the names from the professors of the
 * inner school and returns a changed copy.
 */
#include "services/solver/staff_anonymiser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(StaffAnonymiserTest, CodesFromInitials) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> codes;
    };
    // The first two names share the initials AMR, so the second gets AMR2, while the repeat of the
    // first gets its old code back. "de" and "la" are skipped and the last word fills up to three
    // letters: J, P, E. Short names are padded with X, so Li gives LIX and a name without letters
    // XXX. A title is dropped, a hyphen starts a new word, and Á becomes A while Ø stays. A blank
    // name is returned as it is.
    const Case cases[] = {
        {{"Ana Maria Rio", "Alba Marta Ros", "Ana Maria Rio"}, {"AMR", "AMR2", "AMR"}},
        {{"José de la Peña"}, {"JPE"}},
        {{"Li"}, {"LIX"}},
        {{"Dr. Lee"}, {"LEE"}},
        {{"1234"}, {"XXX"}},
        {{"Ørjan Østby-Ávila"}, {"ØØA"}},
        // A code-like name keeps itself and does not reserve its initials.
        {{"ABC", "XYZ12", "Anna Beth Carter"}, {"ABC", "XYZ12", "ABC"}},
        {{"  ", "  Li  "}, {"  ", "LIX"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaffAnonymiser::forNames(c.names).codes(), c.codes) << c.names.front();
    }
}

TEST(StaffAnonymiserTest, ScrubReplacesEveryWrittenFormOfAName) {
    const auto anonymiser = StaffAnonymiser::forNames({"Ana Maria", "Ana Maria Rio", "Marta Ros", "Li", "ABC"});
    // Each name of several words has three forms: as written, first word moved to the end, and the
    // same with a comma. The longer name leads although it was given second; otherwise "Ana Maria
    // Rio" would turn into "AMA Rio". Li and ABC, being single words, have no forms.
    EXPECT_EQ(anonymiser.variants(),
              (std::vector<std::string>{"Ana Maria Rio", "Maria Rio Ana", "Maria Rio, Ana", "Ana Maria", "Maria Ana",
                                        "Maria, Ana", "Marta Ros", "Ros Marta", "Ros, Marta"}));
    struct Case {
        const char* in;
        const char* out;
    };
    // Case is ignored, but a form must stand on its own: a letter, digit or underscore next to it
    // blocks the match, while brackets and full stops do not. Part of a name, such as "Maria Rio",
    // is left alone.
    const Case cases[] = {
        {"Talk to Ana Maria Rio today", "Talk to AMR today"},
        {"maria rio, ana said", "AMR said"},
        {"Maria Rio alone", "Maria Rio alone"},
        {"ANA MARIA and Ros Marta.", "AMA and MRO."},
        {"Marta Ros2", "Marta Ros2"},
        {"xMarta Ros", "xMarta Ros"},
        {"Marta Ros_", "Marta Ros_"},
        {"(Marta Ros)", "(MRO)"},
        {"Li and ABC stay", "Li and ABC stay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(anonymiser.scrub(c.in), c.out) << c.in;
    }
    EXPECT_EQ(StaffAnonymiser::forNames({}).scrub("Ana Maria Rio"), "Ana Maria Rio");
}

TEST(StaffAnonymiserTest, ScrubFoldsCaseBeyondAscii) {
    const auto anonymiser = StaffAnonymiser::forNames({"Íñigo Óscar"});
    EXPECT_EQ(anonymiser.scrub("con íñigo óscar y ÍÑIGO ÓSCAR"), "con IOS y IOS");
    // The é in front is a letter, so the name begins inside a word and stays. A check for ASCII
    // letters alone would miss that.
    EXPECT_EQ(anonymiser.scrub("éÍñigo Óscar"), "éÍñigo Óscar");
}

TEST(RedactQuotedNamesTest, BlanksQuotedRunsOfNameWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Runs of two and three name words are blanked; one word or six are not. The closing mark may
    // be of another kind than the opening one, and the apostrophe in O’Neil does not end the run
    // although the same character closes it after Smith. A double space or a word starting with a
    // digit also keeps the text.
    const Case cases[] = {
        {"He said \u201CAna Maria Rio\u201D was late", "He said \u201C***\u201D was late"},
        {"keep \u201CAna\u201D alone", "keep \u201CAna\u201D alone"},
        {"'O\u2019Neil Smith\u2019 and \"Jean-Luc Picard'", "'***\u2019 and \"***'"},
        {"\"a b c d e f\" has six words", "\"a b c d e f\" has six words"},
        {"\"two  spaces\" stay", "\"two  spaces\" stay"},
        {"\"3 Rooms\" stay", "\"3 Rooms\" stay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactQuotedNames(c.in), c.out) << c.in;
    }
}

TEST(AnonymiseSolverUploadTest, CarriesNoNameMailOrPhoneOfATeacher) {
    const Json payload = Json::parse(R"({
        "schoolId": "Ana Maria Rio's school",
        "school": {"school": {
            "professors": [
                {"name": "Ana Maria Rio", "email": "ana@example.org", "phoneNumber": "555 1234", "notes": "n",
                 "additional": "Maria Rio, Ana", "importParameters": {"x": "y"},
                 "comments": [{"comment": "secret", "createdBy": "Ana Maria Rio"}, 3]},
                {"name": "Alba Marta Ros"}
            ],
            "courses": [{"name": "Maths with alba marta ros", "lastModifiedBy": "x", "email": 7}]
        }},
        "stats": {"sessionsPlaced": 3}
    })");
    // Kept to show that the payload passed in is not altered.
    const Json before = payload;
    const Json copy = anonymiseSolverUpload(payload);
    EXPECT_EQ(payload, before);

    const Json& professors = copy["school"]["school"]["professors"];
    EXPECT_EQ(professors[0]["name"], "AMR");
    EXPECT_EQ(professors[0]["email"], "");
    EXPECT_EQ(professors[0]["phoneNumber"], "");
    EXPECT_EQ(professors[0]["notes"], "");
    EXPECT_EQ(professors[0]["additional"], "");
    EXPECT_EQ(professors[0]["importParameters"], Json::object());
    EXPECT_EQ(professors[0]["comments"][0]["comment"], "");
    EXPECT_TRUE(professors[0]["comments"][0]["createdBy"].is_null());
    // An entry that is not an object passes through unchanged.
    EXPECT_EQ(professors[0]["comments"][1], 3);
    EXPECT_EQ(professors[1]["name"], "AMR2");
    // A missing text field is not added, whereas importParameters is set to an empty object even
    // for a teacher who had none.
    EXPECT_FALSE(professors[1].contains("notes"));
    EXPECT_EQ(professors[1]["importParameters"], Json::object());
    EXPECT_EQ(copy["school"]["school"]["courses"][0]["name"], "Maths with AMR2");
    EXPECT_TRUE(copy["school"]["school"]["courses"][0]["lastModifiedBy"].is_null());
    // Only text is emptied here; the number stays. createdBy below is set to null even when it
    // holds a number.
    EXPECT_EQ(copy["school"]["school"]["courses"][0]["email"], 7);
    EXPECT_EQ(copy["schoolId"], "AMR's school");
    EXPECT_EQ(copy["stats"]["sessionsPlaced"], 3);
}

TEST(AnonymiseSolverUploadTest, WithoutTeachersStillEmptiesContactFields) {
    // Without professors there is no name to look for, so the room keeps its name while its
    // contact fields are still cleared.
    const Json copy = anonymiseSolverUpload(Json::parse(
        R"({"school": {"school": {"rooms": [{"name": "Ana Maria Rio", "email": "r@x", "createdBy": 1}]}}})"));
    EXPECT_EQ(copy["school"]["school"]["rooms"][0]["name"], "Ana Maria Rio");
    EXPECT_EQ(copy["school"]["school"]["rooms"][0]["email"], "");
    EXPECT_TRUE(copy["school"]["school"]["rooms"][0]["createdBy"].is_null());
}

TEST(AnonymiseSolverUploadTest, RejectsPayloadsWithoutASchoolBody) {
    // In turn: no school, a school that is no object, an inner school that is an array, and a
    // teacher that is plain text. Each must throw, so that no payload is passed on half treated.
    const char* bad[] = {R"({})", R"({"school": 3})", R"({"school": {"school": []}})",
                         R"({"school": {"school": {"professors": ["Ana"]}}})"};
    for (const char* text : bad) {
        EXPECT_THROW(anonymiseSolverUpload(Json::parse(text)), MvError) << text;
    }
}

}  // namespace
}  // namespace morvalen
