/*
 * Checks how FET timetable XML is recognised and read into a FetData record. Small tables cover
 * the helpers first: the test for the root element and the conversion of hour names to minutes
 * since midnight. The later tests parse whole documents and compare the record field by field.
 * Resolved times appear there as "day:hour", zero-based positions in the lists the parser kept, so
 * a skipped entry shifts those after it. Constraints that are not mapped are expected as counts,
 * and refused XML as an XmlFormatError.
 */
#include "import_export/fet/fet_xml_parser.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace morvalen {
namespace {

// A fet root and one of the expected list elements are both needed: a timetable root with a
// Days_List fails, and so does a fet root that holds just a Teachers_List. The padded case fails
// because its root starts at character 4001.
TEST(FetXmlParserRecognition, LooksAtTheFirst4000CharactersOnly) {
    const std::string padding(4000, ' ');
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"<fet version=\"6\"><Activities_List/></fet>", true},
        {"<fet><Institution_Name>X</Institution_Name></fet>", true},
        {"<fet><Days_List/></fet>", true},
        {"<timetable><Days_List/></timetable>", false},
        {"<fet><Teachers_List/></fet>", false},
        {padding + "<fet><Days_List/></fet>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FetXmlParser::looksLikeFet(c.text), c.expected) << c.text.substr(0, 60);

    // Characters, not bytes: 3980 two-byte characters still leave room for "<fet><Days_List".
    std::string wide;
    // The two bytes are one UTF-8 character, so this makes 7960 bytes but 3980 characters; a limit
    // counted in bytes would end before the root element.
    for (int i = 0; i < 3980; ++i) wide += "\xC3\xA9";  // é
    EXPECT_TRUE(FetXmlParser::looksLikeFet(wide + "<fet><Days_List/>"));
    // The 20 digits bring the filler to exactly 4000 characters, which pushes the root element out
    // of the window.
    EXPECT_FALSE(FetXmlParser::looksLikeFet(wide + "12345678901234567890<fet><Days_List/>"));
}

// One or two hour digits, a dot or colon and two minute digits give hour * 60 + minute, so "8.30"
// is 8 * 60 + 30 = 510. "7:5" and "123:45" miss those digit counts. The numbers are not range
// checked: "25:70" gives 25 * 60 + 70 = 1570, so a caller can receive more than the 1439 of a
// day's last minute.
TEST(FetXmlParserRecognition, HourNamesGiveStartMinutes) {
    const struct {
        const char* name;
        std::optional<std::int64_t> minutes;
    } cases[] = {{"8.30", 510},         {"08:00-08:45", 480},     {" 13:05 ", 785},         {"1", std::nullopt},
                 {"7:5", std::nullopt}, {"123:45", std::nullopt}, {"Hour 1", std::nullopt}, {"25:70", 1570}};
    for (const auto& c : cases) EXPECT_EQ(FetXmlParser::_minutes(c.name), c.minutes) << c.name;
}

// An end needs two times joined by a dash, with or without blanks around it: "07:50 - 08:18" gives
// 8 * 60 + 18 = 498. A single time, two times without a dash and a dash with nothing after it give
// no value.
TEST(FetXmlParserRecognition, HourNamesThatAreRangesGiveTheirEnd) {
    const struct {
        const char* name;
        std::optional<std::int64_t> minutes;
    } cases[] = {{"07:50 - 08:18", 498},   {"7.50-8.18", 498},          {"08:00-08:45", 525},
                 {"08:00", std::nullopt},  {"08:00 esp", std::nullopt}, {"2ª 08:15 08:05", std::nullopt},
                 {"08:00 -", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(FetXmlParser::_endMinutes(c.name), c.minutes) << c.name;
}

// The next two tests depend on the positions and repeats in this document. The blank day is
// dropped, leaving Mon as 0 and Tue as 1; the hours are 8.30 as 0 and Second as 1. Some
// unavailable times name Sun or Third, which are in neither list, and some constraints are
// repeated to show which one wins. Changing an entry can therefore move expected indexes and
// counts.
constexpr const char* sample = R"(<?xml version="1.0" encoding="UTF-8"?>
<fet version="6.9.0">
  <Institution_Name>  North Ridge  </Institution_Name>
  <Days_List><Day><Name>Mon</Name></Day><Day><Name></Name></Day><Day><Name>Tue</Name></Day></Days_List>
  <Hours_List><Hour><Name>8.30</Name></Hour><Hour><Name>Second</Name></Hour></Hours_List>
  <Teachers_List><Teacher><Name>Ana</Name></Teacher><Teacher><Name> </Name></Teacher></Teachers_List>
  <Students_List>
    <Year><Name>1</Name>
      <Group><Name>1A</Name><Subgroup><Name>1A1</Name></Subgroup><Subgroup><Name></Name></Subgroup></Group>
      <Group><Name>1B</Name></Group>
      <Group><Name></Name></Group>
    </Year>
    <Year><Group><Name>Lost</Name></Group></Year>
  </Students_List>
  <Rooms_List><Room><Name>R1</Name><Capacity>30</Capacity></Room><Room><Name>R2</Name><Capacity>many</Capacity></Room>
    <Room><Capacity>9</Capacity></Room><Room><Name>V</Name><Virtual>true</Virtual></Room></Rooms_List>
  <Activities_List>
    <Activity><Teacher>Ana</Teacher><Teacher>Ben</Teacher><Subject>Maths</Subject><Students>1A</Students>
      <Students>1B</Students><Duration>2</Duration><Id>5</Id><Active>true</Active></Activity>
    <Activity><Subject>Art</Subject><Id>0</Id></Activity>
    <Activity><Subject>Art</Subject><Id>x</Id></Activity>
    <Activity><Subject><b>Ar</b>t</Subject><Id>6</Id><Active>FALSE</Active></Activity>
  </Activities_List>
  <Time_Constraints_List>
    <ConstraintBasicCompulsoryTime/>
    <ConstraintTeacherNotAvailableTimes><Teacher>Ana</Teacher>
      <Not_Available_Time><Day>Sun</Day><Hour>8.30</Hour></Not_Available_Time></ConstraintTeacherNotAvailableTimes>
    <ConstraintStudentsSetNotAvailableTimes><Students>1A</Students>
      <Not_Available_Time><Day>Tue</Day><Hour>Second</Hour></Not_Available_Time>
      <Not_Available_Time><Day>Mon</Day><Hour>Third</Hour></Not_Available_Time></ConstraintStudentsSetNotAvailableTimes>
    <ConstraintActivityPreferredStartingTime><Activity_Id>5</Activity_Id><Preferred_Day>Mon</Preferred_Day>
      <Preferred_Hour>8.30</Preferred_Hour><Permanently_Locked>false</Permanently_Locked></ConstraintActivityPreferredStartingTime>
    <ConstraintTeacherMaxGapsPerDay/>
    <ConstraintActivityPreferredStartingTime><Activity_Id>5</Activity_Id><Preferred_Day>Tue</Preferred_Day>
      <Preferred_Hour>Second</Preferred_Hour><Permanently_Locked>TRUE</Permanently_Locked></ConstraintActivityPreferredStartingTime>
    <ConstraintActivitiesPreferredStartingTimes/>
    <ConstraintTeacherMaxGapsPerDay/>
    <ConstraintTeacherMaxGapsPerDay/>
  </Time_Constraints_List>
  <Space_Constraints_List>
    <ConstraintSubjectPreferredRoom><Subject>Maths</Subject><Room>R1</Room></ConstraintSubjectPreferredRoom>
    <ConstraintSubjectActivityTagPreferredRoom><Subject>Maths</Subject><Room>R2</Room></ConstraintSubjectActivityTagPreferredRoom>
    <ConstraintSubjectPreferredRoom><Subject>Art</Subject><Room>V</Room></ConstraintSubjectPreferredRoom>
    <ConstraintSubjectPreferredRoom><Subject>Maths</Subject><Room>R1</Room></ConstraintSubjectPreferredRoom>
    <ConstraintSubjectPreferredRoom><Subject>Maths</Subject><Room>R2</Room></ConstraintSubjectPreferredRoom>
    <ConstraintTeacherMaxGapsPerDay/>
    <ConstraintRoomNotAvailableTimes><Active>false</Active></ConstraintRoomNotAvailableTimes>
    <ConstraintBasicCompulsorySpace/>
  </Space_Constraints_List>
</fet>)";

TEST(FetXmlParserParse, ReadsTheRecordsInFileOrderAndSkipsWhatIsIncomplete) {
    const FetData data = FetXmlParser::parse(sample);
    EXPECT_EQ(data.institutionName, "North Ridge");
    // The blank Day leaves no gap, so Tue moves up to index 1.
    EXPECT_EQ(data.days, (std::vector<std::string>{"Mon", "Tue"}));
    ASSERT_EQ(data.hours.size(), 2u);
    EXPECT_EQ(data.hours[0].startMinutes, 510);
    // An hour whose name holds no time is kept without a start, since its position still counts in
    // the slot indexes.
    EXPECT_EQ(data.hours[1].startMinutes, std::nullopt);
    EXPECT_EQ(data.teachers, std::vector<std::string>{"Ana"});

    ASSERT_EQ(data.years.size(), 1u) << "a year without a name goes with its groups";
    ASSERT_EQ(data.years[0].groups.size(), 2u);
    EXPECT_EQ(data.years[0].groups[0].subgroups, std::vector<std::string>{"1A1"});
    EXPECT_TRUE(data.years[0].groups[1].subgroups.empty());

    // Four Room elements give three records: the one without a name is dropped, while R2 stays
    // although its capacity "many" is no number.
    ASSERT_EQ(data.rooms.size(), 3u);
    EXPECT_EQ(data.rooms[0].capacity, 30);
    EXPECT_EQ(data.rooms[1].capacity, std::nullopt);

    ASSERT_EQ(data.activities.size(), 2u) << "ids 0 and x are skipped";
    // Skipped ids are kept as raw text, since "x" has no numeric form to report.
    EXPECT_EQ(data.unreadableActivityIds, (std::vector<std::string>{"0", "x"})) << "the conversion names them";
    const FetActivity& maths = data.activities[0];
    EXPECT_EQ(maths.id, 5);
    EXPECT_EQ(maths.teachers, (std::vector<std::string>{"Ana", "Ben"}));
    EXPECT_EQ(maths.students, (std::vector<std::string>{"1A", "1B"}));
    EXPECT_EQ(maths.duration, 2);
    EXPECT_TRUE(maths.active);
    const FetActivity& art = data.activities[1];
    // A nested element splits this subject; its "Ar" and the "t" after it are joined.
    EXPECT_EQ(art.subject, "Art") << "text at any depth";
    // This activity has no Duration element, so the default of 1 applies.
    EXPECT_EQ(art.duration, 1);
    EXPECT_FALSE(art.active);
}

TEST(FetXmlParserParse, ReadsTheFourMappedConstraintKindsAndCountsTheRest) {
    const FetData data = FetXmlParser::parse(sample);
    const auto* ana = data.teacherNotAvailable.find("Ana");
    // Ana's one time is on Sun, which is not among the days, so it is discarded and leaves an
    // empty set under her name. A null lookup and an empty entry therefore mean different things.
    ASSERT_NE(ana, nullptr) << "an entry even when none of its times can be used";
    EXPECT_TRUE(ana->empty());
    const auto* group = data.studentsNotAvailable.find("1A");
    ASSERT_NE(group, nullptr);
    // Tue and Second are both at index 1. The other time names Third, which is no hour of the
    // file, and is discarded without affecting this one.
    EXPECT_EQ(group->items(), std::vector<std::string>{"1:1"});

    // Activity 5 has two starting times, Mon 8.30 unlocked and Tue Second locked. The later one
    // replaces day, hour and lock together.
    const auto* preferred = data.preferredTimes.find(5);
    ASSERT_NE(preferred, nullptr);
    EXPECT_EQ(preferred->day, "Tue") << "the later constraint wins";
    EXPECT_EQ(preferred->hour, "Second");
    EXPECT_TRUE(preferred->locked);
    ASSERT_NE(data.preferredRooms.find("Maths"), nullptr);
    // Rooms go the other way from starting times: R1 stays when a second R1 and then R2 follow.
    EXPECT_EQ(*data.preferredRooms.find("Maths"), "R1") << "the first preferred room wins";

    // Lessons in FET's virtual room each take real rooms of their own; one room booked by each
    // would keep them apart.
    EXPECT_EQ(data.preferredRooms.find("Art"), nullptr);

    // Nothing left behind goes unnamed: the starting time that a later one stood in for, and a
    // second room required for a subject (the same room again loses nothing). A constraint the
    // file switches off is counted apart.
    using Counts = std::vector<std::pair<std::string, std::int64_t>>;
    // Three gap constraints in the time section and one in the space section add up under one
    // name, 3 + 1 = 4. The comparison is order sensitive, and the expected order is that in which
    // the entries are first met in the document. The basic compulsory constraints are not counted.
    EXPECT_EQ(data.unmappedConstraints.entries(),
              (Counts{{"ConstraintTeacherMaxGapsPerDay", 4},
                      {"ConstraintActivityPreferredStartingTime replaced by a later one of its activity", 1},
                      {"ConstraintSubjectPreferredRoom to a virtual room", 1},
                      {"ConstraintSubjectPreferredRoom beyond the first room of its subject", 1}}));
    EXPECT_EQ(data.inactiveConstraints, 1);
}

// An ordinal is the zero-based position among the children of Time_Constraints_List, counting
// unmapped and inactive ones too. Here the basic constraint is 0, the MinDays pair 1 and 2, the
// time slots 3, Ana's unavailability 4, the starting times 5, and the two single starting times 6
// and 7. Leaving one out of the count would shift the numbers after it.
TEST(FetXmlParserParse, ReadsMinDaysAndPreferredTimesWithTheirPlaceAmongTheTimeConstraints) {
    const FetData data = FetXmlParser::parse(R"(<fet><Days_List><Day><Name>Mon</Name></Day></Days_List>
      <Hours_List><Hour><Name>h1</Name></Hour><Hour><Name>h2</Name></Hour></Hours_List>
      <Time_Constraints_List>
        <ConstraintBasicCompulsoryTime/>
        <ConstraintMinDaysBetweenActivities><Weight_Percentage>95</Weight_Percentage><Activity_Id>1</Activity_Id>
          <Activity_Id>2</Activity_Id><MinDays>2</MinDays></ConstraintMinDaysBetweenActivities>
        <ConstraintMinDaysBetweenActivities><Activity_Id>1</Activity_Id><Activity_Id>2</Activity_Id><MinDays>1</MinDays>
          <Active>false</Active></ConstraintMinDaysBetweenActivities>
        <ConstraintActivitiesPreferredTimeSlots><Weight_Percentage>100</Weight_Percentage><Teacher_Name>Ana</Teacher_Name>
          <Students_Name>1A</Students_Name><Subject_Name>   </Subject_Name><Activity_Tag_Name></Activity_Tag_Name>
          <Duration>2</Duration><Preferred_Time_Slot><Preferred_Day>Mon</Preferred_Day><Preferred_Hour>h2</Preferred_Hour>
          </Preferred_Time_Slot><Preferred_Time_Slot><Preferred_Day>Sun</Preferred_Day><Preferred_Hour>h1</Preferred_Hour>
          </Preferred_Time_Slot></ConstraintActivitiesPreferredTimeSlots>
        <ConstraintTeacherNotAvailableTimes><Teacher>Ana</Teacher></ConstraintTeacherNotAvailableTimes>
        <ConstraintActivityPreferredStartingTimes><Weight_Percentage>80</Weight_Percentage><Activity_Id>7</Activity_Id>
          <Preferred_Starting_Time><Preferred_Starting_Day>Mon</Preferred_Starting_Day>
          <Preferred_Starting_Hour>h1</Preferred_Starting_Hour></Preferred_Starting_Time></ConstraintActivityPreferredStartingTimes>
        <ConstraintActivityPreferredStartingTime><Activity_Id>7</Activity_Id><Preferred_Day>Mon</Preferred_Day>
          <Preferred_Hour>h1</Preferred_Hour></ConstraintActivityPreferredStartingTime>
        <ConstraintActivityPreferredStartingTime><Weight_Percentage>95</Weight_Percentage><Activity_Id>7</Activity_Id>
          <Preferred_Day>Mon</Preferred_Day><Preferred_Hour>h2</Preferred_Hour></ConstraintActivityPreferredStartingTime>
        <ConstraintActivityPreferredTimeSlots><Active>false</Active></ConstraintActivityPreferredTimeSlots>
      </Time_Constraints_List>
      <Space_Constraints_List><ConstraintActivityPreferredRoom/></Space_Constraints_List></fet>)");
    ASSERT_EQ(data.minDaysBetween.size(), 1u) << "an inactive one is not in force";
    EXPECT_EQ(data.minDaysBetween[0].minDays, 2);
    EXPECT_EQ(data.minDaysBetween[0].weight, 95.0);
    EXPECT_EQ(data.minDaysBetween[0].ordinal, 1);

    ASSERT_EQ(data.allowedTimes.size(), 2u);
    const FetAllowedTimes& slots = data.allowedTimes[0];
    EXPECT_EQ(slots.ordinal, 3);
    EXPECT_FALSE(slots.startingTimes);
    EXPECT_EQ(slots.activityId, std::nullopt);
    EXPECT_EQ(slots.teacher, "Ana");
    EXPECT_EQ(slots.students, "1A");
    // Blank and empty differ: three blanks are trimmed to an empty string that still counts as a
    // filter, whereas an element with no text leaves the filter unset.
    EXPECT_EQ(slots.subject, "") << "a name of blanks is a name";
    EXPECT_EQ(slots.tag, std::nullopt) << "an empty filter selects every activity";
    EXPECT_EQ(slots.duration, 2);
    // Mon is day 0 and h2 is hour 1. The Sun slot is missing from this set and shows up just in
    // unknownTimes, so the set has to be read together with that flag.
    EXPECT_EQ(slots.slots.items(), std::vector<std::string>{"0:1"});
    EXPECT_TRUE(slots.unknownTimes) << "Sunday is no day of the file";
    const FetAllowedTimes& starts = data.allowedTimes[1];
    EXPECT_EQ(starts.kind, "ConstraintActivityPreferredStartingTimes");
    EXPECT_TRUE(starts.startingTimes);
    EXPECT_EQ(starts.activityId, 7);
    EXPECT_EQ(starts.weight, 80.0);
    EXPECT_EQ(starts.slots.items(), std::vector<std::string>{"0:0"});
    EXPECT_FALSE(starts.unknownTimes);

    // Recorded although this constraint lists no times at all.
    EXPECT_EQ(data.availabilityOrdinals, std::vector<std::int64_t>{4});
    ASSERT_NE(data.preferredTimes.find(7), nullptr);
    // The later starting time has a weight of 95, so it does not replace the one at position 6,
    // which states no weight and is treated as full. In the sample neither states a weight, and
    // there the later one wins.
    EXPECT_EQ(data.preferredTimes.find(7)->ordinal, 6) << "a later preference does not stand in for the rule";
    EXPECT_EQ(data.preferredTimes.find(7)->hour, "h1");
    // The preference, and a room of one activity, are not passed over in silence either.
    ASSERT_EQ(data.unmappedConstraints.size(), 2u);
    EXPECT_EQ(data.unmappedConstraints.entries()[0].first, "ConstraintActivityPreferredStartingTime below 100%");
    EXPECT_EQ(data.unmappedConstraints.entries()[1].first, "ConstraintActivityPreferredRoom");
}

// A file of two half days (a morning and its afternoon) and three teachers, under the given root
// element's opening text and mode element.
std::string halfDayFile(const std::string& root, const std::string& mode) {
    // The text ends by closing fet, so the given root has to open that element. Ana is Exclusive,
    // Ben Unrestricted and Cy states nothing, which brings out the default of each kind of file.
    return root + mode + R"(<Days_List><Day><Name>Mon am</Name></Day><Day><Name>Mon pm</Name></Day></Days_List>
      <Hours_List><Hour><Name>1</Name></Hour></Hours_List>
      <Teachers_List>
        <Teacher><Name>Ana</Name><Mornings_Afternoons_Behavior>Exclusive</Mornings_Afternoons_Behavior></Teacher>
        <Teacher><Name>Ben</Name><Mornings_Afternoons_Behavior>Unrestricted</Mornings_Afternoons_Behavior></Teacher>
        <Teacher><Name>Cy</Name></Teacher>
      </Teachers_List></fet>)";
}

// Half days are recognised by the Mode element, by a version suffix such as -ma3, -algeria9 or
// -morocco8, or by an exception list. The -mathmake case shows that a suffix merely starting with
// "ma" is not enough. In a file without half days Ana's Exclusive is ignored.
TEST(FetXmlParserParse, TellsMorningsAfternoonsFilesAndTheTeachersWhoseHalfDaysAreLimited) {
    const struct {
        std::string root;
        std::string mode;
        bool halfDays;
        std::vector<std::string> limited;  // teachers with their behaviour
    } cases[] = {
        {R"(<fet version="6.8.5">)", "<Mode>Mornings_Afternoons</Mode>", true, {"Ana: Exclusive"}},
        {R"(<fet version="6.8.5">)", "<Mode>Official</Mode>", false, {}},
        {R"(<fet version="5.27.3-ma3">)", "", true, {"Ana: Exclusive"}},
        {R"(<fet version="5.27.3-algeria9">)", "", true, {"Ana: Exclusive"}},
        // FET 5's Morocco build had every teacher exclusive but those of its exception lists,
        // which FET reads whatever the version says.
        {R"(<fet version="5.27.3-morocco8">)", "", true, {"Ana: Exclusive", "Cy: Exclusive"}},
        {R"(<fet version="5.27.3">)",
         "<Exception_Teachers_Two_Days_List><Teacher>Ana</Teacher></Exception_Teachers_Two_Days_List>",
         true,
         {"Ana: Two days exception", "Ben: Exclusive", "Cy: Exclusive"}},
        {R"(<fet version="5.27.3-mathmake">)", "", false, {}},
    };
    // With an exception list the teachers' own elements give way: Ana becomes a two days
    // exception, and Ben is Exclusive despite his Unrestricted. In the morocco8 case Ben's
    // Unrestricted still holds, while Cy, who states nothing, becomes Exclusive.
    for (const auto& c : cases) {
        const FetData data = FetXmlParser::parse(halfDayFile(c.root, c.mode));
        EXPECT_EQ(data.morningsAfternoons, c.halfDays) << c.root << c.mode;
        std::vector<std::string> limited;
        for (const auto& [teacher, behavior] : data.teacherHalfDays.entries())
            limited.push_back(teacher + ": " + behavior);
        EXPECT_EQ(limited, c.limited) << c.root << c.mode;
        EXPECT_EQ(data.teachers, (std::vector<std::string>{"Ana", "Ben", "Cy"}));
    }
}

TEST(FetXmlParserParse, KeepsSwitchedOffUnavailabilityApartAndNamesThatDifferInWhiteSpaceAsTwo) {
    const FetData data = FetXmlParser::parse(R"(<fet><Days_List><Day><Name>Mon</Name></Day></Days_List>
      <Hours_List><Hour><Name>h1</Name></Hour><Hour><Name>h2</Name></Hour></Hours_List>
      <Teachers_List><Teacher><Name> Ana </Name></Teacher></Teachers_List>
      <Students_List><Year><Name>1</Name><Group><Name>1A</Name></Group></Year>
        <Year><Name> 1</Name><Group><Name>1B</Name></Group></Year></Students_List>
      <Activities_List>
        <Activity><Teacher>Ana</Teacher><Subject>Maths</Subject><Students> 1</Students><Id>1</Id></Activity>
      </Activities_List>
      <Time_Constraints_List>
        <ConstraintTeacherNotAvailableTimes><Teacher>Ana</Teacher><Active>false</Active>
          <Not_Available_Time><Day>Mon</Day><Hour>h1</Hour></Not_Available_Time></ConstraintTeacherNotAvailableTimes>
        <ConstraintStudentsSetNotAvailableTimes><Students>1</Students><Active>true</Active>
          <Not_Available_Time><Day>Mon</Day><Hour>h2</Hour></Not_Available_Time></ConstraintStudentsSetNotAvailableTimes>
      </Time_Constraints_List></fet>)");
    // FET leaves a switched-off constraint out of account: its times are not unavailable.
    EXPECT_EQ(data.teacherNotAvailable.find("Ana"), nullptr);
    ASSERT_NE(data.teacherNotAvailableInactive.find("Ana"), nullptr) << "a lone name is still read trimmed";
    // The times of a switched-off constraint are still resolved, Mon and h1 to "0:0", but go into
    // a separate map.
    EXPECT_EQ(data.teacherNotAvailableInactive.find("Ana")->items(), std::vector<std::string>{"0:0"});
    EXPECT_EQ(data.inactiveNotAvailable, 1);
    // Position 0 is missing because that constraint is switched off; 1 is the students'
    // constraint.
    EXPECT_EQ(data.availabilityOrdinals, std::vector<std::int64_t>{1});

    // "1" and " 1" are two years in FET; trimmed, the second would take the first one's place.
    ASSERT_EQ(data.years.size(), 2u);
    // White space is kept here because trimming would make two names equal, while the lone " Ana "
    // loses its blanks.
    EXPECT_EQ(data.years[0].name, "1");
    EXPECT_EQ(data.years[1].name, " 1");
    // References follow the same rule as definitions, so the activity keeps its blank and points
    // at the second year.
    EXPECT_EQ(data.activities[0].students, std::vector<std::string>{" 1"});
    EXPECT_NE(data.studentsNotAvailable.find("1"), nullptr);
    EXPECT_EQ(data.studentsNotAvailable.find(" 1"), nullptr);
}

TEST(FetXmlParserParse, RefusesMalformedXmlAndEntityDeclarations) {
    // Days_List is still open when the closing fet arrives on the third line, which is the line
    // reported. The matcher runs the callable itself, hence the lambda; a direct call would throw
    // before the matcher could look.
    EXPECT_THAT([] { FetXmlParser::parse("<fet>\n<Days_List>\n</fet>"); },
                ::testing::ThrowsMessage<XmlFormatError>(::testing::StartsWith("XML parse error at line 3: ")));

    // Declaring an entity is enough for refusal, used or not: the last document declares a
    // parameter entity and never refers to it.
    const char* declaring[] = {
        // Exponential expansion: refused before anything expands it.
        R"(<?xml version="1.0"?><!DOCTYPE fet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>
           <fet><Institution_Name>&b;</Institution_Name><Days_List/></fet>)",
        // An external entity that would read a local file.
        R"(<?xml version="1.0"?><!DOCTYPE fet [<!ENTITY x SYSTEM "file:///etc/hostname">]>
           <fet><Institution_Name>&x;</Institution_Name><Days_List/></fet>)",
        R"(<?xml version="1.0"?><!DOCTYPE fet [<!ENTITY % p "x">]><fet><Days_List/></fet>)",
    };
    for (const char* text : declaring) {
        EXPECT_THAT([&] { FetXmlParser::parse(text); }, ::testing::ThrowsMessage<XmlFormatError>(::testing::StrEq(
                                                            "XML documents that declare entities are not accepted")))
            << text;
    }
}

}  // namespace
}  // namespace morvalen
