// A school built by hand in the real window, only with the pointer and the keyboard (XTest): from
// registration and an empty document through the week, teachers, rooms, the course with its
// groups and lectures, their teachers and rooms, wishes, a profile, a refused synchronisation and
// a relation to the check; solved, applied, one lesson dragged; exported as PDF, workbook and web
// folder; saved, closed, opened again and read back, the exports through the programs that open them.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account_startup_services.h"
#include "board/board_boxes.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "config/api_config.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/solve_result_summary.h"
#include "feedback/timetable_problem.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "runner/runner_plugins.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/system_host_resolver.h"
#include "services/storage/json_file_store.h"
#include "solver_cpsat/native_bootstrap.h"
#include "solver_cpsat/oss_licenses.h"
#include "support/csv_table.h"
#include "support/local_backend.h"
#include "support/loopback_folder_server.h"
#include "support/memory_token_store.h"
#include "ui/app_shell.h"
#include "ui/board/board_view.h"
#include "ui/board/grid_body.h"
#include "ui/editors/time_collection_editor.h"
#include "ui/editors/time_collection_grid_editor.h"
#include "ui/editors/time_grid_geometry.h"
#include "ui/panels/planning/wish_grid_widget.h"
#include "ui/panels/planning/wishes_panel_view.h"
#include "ui/panels/profiles/profile_management_view.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "ui/panels/profiles/profile_wizard_view.h"
#include "ui/platform/glib_executor.h"
#include "ui/shell_window_support.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/object_generator_list.h"
#include "ui/widgets/object_generator_list_model.h"
#include "ui/widgets/school_tree_view.h"

// Last: it pulls in Xlib.
#include "ui/choice_input.h"
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::HidingWindowManager;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::XTestInput;

// The visible text of a widget: a label's, a button's label, an entry's.
std::string walkTextOf(Gtk::Widget& widget) {
    // The order of the casts decides what counts as text. A button that holds a picture or a box
    // instead of a label has an empty get_label, falls past the entry test and gives an empty
    // string; a label inside it is found as a widget of its own by walkEach.
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        if (!button->get_label().empty()) return button->get_label();
    }
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) return entry->get_text();
    return "";
}

// GTK gives a widget 1 by 1 pixel until it has been laid out, so being mapped is not enough: a
// click aimed at such a widget would miss. Only a width above 1 counts as shown.
bool walkShown(Gtk::Widget& widget) {
    return widget.get_mapped() && widget.get_allocated_width() > 1;
}

// Every shown widget under root, depth first.
void walkEach(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    // An unmapped widget ends the descent, so the pages behind the current one of a notebook are
    // not searched.
    if (!root.get_mapped()) return;
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        // get_children leaves out internal children. The tab labels of a notebook are among those,
        // which is why clickTab asks the notebook for them instead of relying on this walk.
        for (Gtk::Widget* child : container->get_children()) walkEach(*child, visit);
    }
}

// Dialogs, choosers and pop-up menus are toplevel windows of their own in GTK, so a search that
// started from the main window alone would miss them. Hidden toplevels stay in GTK's list and are
// dropped here.
std::vector<Gtk::Window*> walkShownWindows() {
    std::vector<Gtk::Window*> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_mapped()) shown.push_back(window);
    }
    return shown;
}

// For finding one's way in a screen while writing the walk.
void walkDump(Gtk::Widget& root, int depth = 0) {
    if (!root.get_mapped()) return;
    const auto allocation = root.get_allocation();
    // The star in the format takes depth * 2 as a width, which indents each line by two spaces per
    // level. await calls this for the shown windows when a wait runs out, so a failed run leaves
    // the widget tree in its log.
    std::fprintf(stderr, "%*s%s name=%s text=\"%s\" %dx%d+%d+%d%s\n", depth * 2, "", G_OBJECT_TYPE_NAME(root.gobj()),
                 root.get_name().c_str(), walkTextOf(root).c_str(), allocation.get_width(), allocation.get_height(),
                 allocation.get_x(), allocation.get_y(), root.get_sensitive() ? "" : " insensitive");
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) walkDump(*child, depth + 1);
    }
}

// A set makes the comparison independent of the objects' order, but two objects with the same name
// collapse into one. Where the number matters, as for the courses or the group lectures, it is
// checked separately.
std::set<std::string> walkNames(const auto& objects) {
    std::set<std::string> names;
    for (const auto& object : objects) names.insert(object->getName());
    return names;
}

// The name of the course lecture a lesson belongs to; "" for anything else.
std::string walkLectureOf(const Session& session) {
    // A session's parent may be something other than a group lecture, and a group lecture may lack
    // its course lecture. Both give the empty name, which matches none of the names the caller
    // compares with.
    const auto lecture = std::dynamic_pointer_cast<GroupLecture>(session.getParentLecture());
    if (!lecture || !lecture->courseLecture()) return "";
    return lecture->courseLecture()->getName();
}

// The range is half open: a session at hour 2 with length 2 covers slots 2 and 3 and leaves 4
// free.
bool walkCovers(const Session& session, int day, int slot) {
    return session.day == day && session.hour <= slot && slot < session.hour + session.length();
}

// A free period, Monday to Thursday, that the board takes the lesson to and that keeps the
// school's rules: its group and teachers free then, and no Maths or Science of the group that day.
std::optional<std::pair<int, int>> walkFreePeriodFor(const School& school, const std::shared_ptr<Session>& moved,
                                                     const BoardModel& board) {
    const auto lecture = std::dynamic_pointer_cast<GroupLecture>(moved->getParentLecture());
    if (!lecture || !lecture->studentGroup()) return std::nullopt;
    const std::vector<std::shared_ptr<Session>> ownGroup = lecture->studentGroup()->getSessions();
    // Joins the sessions that must not run beside the moved one: those of its group and those of
    // its teachers. A session that belongs to both appears twice, which does no harm, as the list
    // is only searched for an overlap.
    std::vector<std::shared_ptr<Session>> neighbours = ownGroup;
    for (const auto& teacher : lecture->getProfessors()) {
        for (const auto& session : teacher->getSessions()) neighbours.push_back(session);
    }
    const DropVerdicts verdicts(board, moved);
    const auto collection = school.getTimeCollection();
    // Days count from 0 for Monday, so the search stops before 4, the Friday that the walk paints
    // Impossible for the teacher.
    for (int day = 0; day < 4; ++day) {
        // The moved lesson is left out by comparing pointers, or its present place would rule out
        // its own day. Maths as well as Science blocks a day, so a day that already holds another
        // Maths lesson of the group is passed over too.
        const bool dayTaken = std::any_of(ownGroup.begin(), ownGroup.end(), [&](const auto& session) {
            const std::string name = walkLectureOf(*session);
            return session != moved && session->day == day && (name == "Maths" || name == "Science");
        });
        if (dayTaken) continue;
        for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
            // The lunch has a slot number like the periods, so the type has to be tested besides
            // the board's verdict.
            if (collection->getSlotType(day, slot) != slotTypeLective || !verdicts.accepts(day, slot)) continue;
            // Only this one slot is tested against the neighbours, which is enough for a lesson of
            // length 1. The caller picks such a lesson; a double one would also need the slot
            // after it.
            const bool busy = std::any_of(neighbours.begin(), neighbours.end(), [&](const auto& session) {
                return session != moved && walkCovers(*session, day, slot);
            });
            if (!busy) return std::make_pair(day, slot);
        }
    }
    return std::nullopt;
}

// The reopened document holds what the walk made, read through the program's own model.
void walkExpectTheSchool(School& school) {
    // EXPECT lets the remaining facts be read, while ASSERT leaves this function where the next
    // line could not run, such as front() on an empty list. Neither ends the calling test, which
    // goes on to the saved file and the exports.
    EXPECT_EQ(school.getName(), "Riverside School");
    EXPECT_EQ(walkNames(school.professors()), (std::set<std::string>{"Ada Lovelace", "Alan Turing", "Grace Hopper"}));
    EXPECT_EQ(walkNames(school.rooms()), (std::set<std::string>{"Lab", "Room 1", "Room 2"}));
    ASSERT_EQ(school.courses().size(), 1u);
    const auto course = school.courses().front();
    EXPECT_EQ(course->getName(), "Year 7");
    EXPECT_EQ(walkNames(course->studentGroups()), (std::set<std::string>{"7A", "7B"}));
    // Sessions per week, then the lengths they are split into, in ascending order: 4 as 1, 1 and
    // 2. Three rows with 3, 2 and 3 pieces make 8 sessions for each group.
    const std::map<std::string, std::pair<std::int64_t, std::vector<std::int64_t>>> lectures{
        {"Maths", {4, {1, 1, 2}}}, {"Science", {3, {1, 2}}}, {"English", {3, {1, 1, 1}}}};
    // Besides the school's Lunch and Break pseudo-lectures.
    std::set<std::string> made;
    for (const auto& lecture : course->courseLectures()) {
        const auto wanted = lectures.find(lecture->getName());
        // Lectures outside the table are passed over, so the names that were met are gathered in
        // made and compared afterwards. Otherwise a lost lecture would go unnoticed.
        if (wanted == lectures.end()) continue;
        made.insert(lecture->getName());
        EXPECT_EQ(lecture->getSessionsPerWeek(), wanted->second.first) << lecture->getName();
        // A copy is sorted, because only the pieces count here and not the order in which the
        // school keeps them.
        auto distribution = lecture->getDistribution();
        std::sort(distribution.begin(), distribution.end());
        EXPECT_EQ(distribution, wanted->second.second) << lecture->getName();
    }
    EXPECT_EQ(made, (std::set<std::string>{"Maths", "Science", "English"}));
    const std::map<std::string, std::string> teachers{
        {"Maths", "Ada Lovelace"}, {"Science", "Grace Hopper"}, {"English", "Alan Turing"}};
    int groupLectures = 0;
    for (const auto& lecture : school.getGroupLectures()) {
        const auto owner = lecture->courseLecture();
        // Pauses are group lectures too. They have no teacher in the table, so this test drops
        // them before at() is asked for a name it does not hold, which would throw.
        if (owner == nullptr || !teachers.count(owner->getName())) continue;
        ++groupLectures;
        EXPECT_EQ(walkNames(lecture->getProfessors()), (std::set<std::string>{teachers.at(owner->getName())}))
            << owner->getName() << " of " << lecture->studentGroup()->getName();
        const std::map<std::string, std::string> rooms{{"Maths", "Room 1"}, {"Science", "Lab"}, {"English", "Room 2"}};
        EXPECT_EQ(walkNames(lecture->getAssignedRooms()), (std::set<std::string>{rooms.at(owner->getName())}))
            << owner->getName();
        if (owner->getName() == "English") {
            EXPECT_EQ(lecture->numSynchronisations, 0);
        }
        // One session per piece of the distribution.
        EXPECT_EQ(lecture->getSessions().size(), lectures.at(owner->getName()).second.size()) << owner->getName();
    }
    // Three lectures in two groups. The loop above only checks what it meets, so a missing group
    // lecture shows up here.
    EXPECT_EQ(groupLectures, 6);
    for (const auto& teacher : school.professors()) {
        if (teacher->getName() == "Ada Lovelace") {
            const auto collection = school.getTimeCollection();
            // Day 4 is Friday. The value 2 is the one the walk painted through the menu entry
            // wishes-value-2, and only slots of type 0 are held to it.
            for (int slot = 0; slot < collection->getNumSlots(4); ++slot) {
                if (collection->getSlotType(4, slot) == 0) {
                    EXPECT_EQ(teacher->getWisher()->getWish(4, slot), 2) << slot;
                }
            }
        }
    }
    // Alan's profile, made in the wizard.
    for (const auto& teacher : school.professors()) {
        const auto profile = teacher->getName() == "Alan Turing" ? teacher->getProfile() : nullptr;
        if (teacher->getName() != "Alan Turing") continue;
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->getName(), "Four a day");
        EXPECT_EQ(profile->maxDailySessions(), 4);
    }
    // The rooms have no category: no screen makes one.
    EXPECT_TRUE(school.roomCategories().empty());
    for (const auto& group : course->studentGroups()) EXPECT_FALSE(group->complete) << group->getName();
    // The relation between the two lectures, kept from each side.
    ASSERT_FALSE(school.lectureRelations().empty());
    for (const auto& relation : school.lectureRelations()) EXPECT_EQ(relation->className(), "NeverSameDayRelation");
}

// The saved file read as plain JSON: every lesson placed, no two lessons of a teacher or a group
// at once, none of Ada's on Friday, at most four of Alan's a day, and never Maths and Science of
// a group on one day.
void walkCheckTheSavedFile(const fs::path& saved) {
    // parse throws on a file that is cut off or is no JSON, and at() throws on a missing key, so a
    // damaged file ends the test instead of passing with fewer lessons.
    std::ifstream in(saved, std::ios::binary);
    const auto file = nlohmann::ordered_json::parse(in);
    const auto& school = file.at("school");
    std::map<std::string, std::string> teacherNames, courseLectureNames;
    // An object carries its id as a number, while references to it are strings, as courseLectureID
    // and sessionIDs show. Turning the numbers into strings lets the three maps be asked with a
    // reference directly.
    for (const auto& teacher : school.at("professors"))
        teacherNames[std::to_string(teacher.at("id").get<int>())] = teacher.at("name");
    std::map<std::string, nlohmann::ordered_json> sessions;
    for (const auto& session : school.at("sessions")) sessions[std::to_string(session.at("id").get<int>())] = session;
    // One session with names instead of ids, which is what the pairwise comparison needs. day and
    // hour count from 0, and a negative value in either means that the session is not placed.
    struct Lesson {
        std::string lecture, group;
        std::vector<std::string> teachers;
        int day = -1, hour = -1, length = 1;
    };
    std::vector<Lesson> lessons;
    for (const auto& course : school.at("courses")) {
        // The course lectures come first, because the group lectures below name theirs only by id.
        for (const auto& lecture : course.at("courseLectures")) {
            courseLectureNames[std::to_string(lecture.at("id").get<int>())] = lecture.at("name");
        }
        for (const auto& group : course.at("studentGroups")) {
            for (const auto& lecture : group.at("groupLectures")) {
                // An unknown id makes operator[] answer an empty name, and the next line then
                // skips the lecture along with the pauses. The count of 16 further down catches a
                // lesson lost in this way.
                const std::string name = courseLectureNames[lecture.at("courseLectureID").get<std::string>()];
                if (name != "Maths" && name != "Science" && name != "English") continue;
                for (const auto& sessionId : lecture.at("sessionIDs")) {
                    // The id is tested first, since operator[] would otherwise insert a null
                    // object and the reading would fail later with a less telling message.
                    ASSERT_TRUE(sessions.count(sessionId.get<std::string>())) << sessionId;
                    const auto& session = sessions[sessionId.get<std::string>()];
                    Lesson lesson{
                        name, group.at("name"), {}, session.at("day"), session.at("hour"), session.at("length")};
                    for (const auto& teacher : lecture.at("professorIDs"))
                        lesson.teachers.push_back(teacherNames[teacher]);
                    lessons.push_back(std::move(lesson));
                }
            }
        }
    }
    // Two groups with 3 + 2 + 3 pieces each. As an ASSERT it also keeps the loops below from
    // passing over an empty list.
    ASSERT_EQ(lessons.size(), 16u);
    std::map<std::pair<std::string, int>, int> alanPerDay;
    std::map<std::pair<std::string, int>, std::set<std::string>> lecturesOfGroupDay;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const Lesson& a = lessons[i];
        EXPECT_TRUE(a.day >= 0 && a.hour >= 0) << a.lecture << " of " << a.group << " is not placed";
        const bool ada = std::find(a.teachers.begin(), a.teachers.end(), "Ada Lovelace") != a.teachers.end();
        EXPECT_FALSE(ada && a.day == 4) << "Ada teaches " << a.lecture << " on Friday";
        if (std::find(a.teachers.begin(), a.teachers.end(), "Alan Turing") != a.teachers.end()) {
            // Lengths are added, not sessions, so a double lesson would count as two towards the
            // limit of four a day.
            alanPerDay[{"Alan", a.day}] += a.length;
        }
        lecturesOfGroupDay[{a.group, a.day}].insert(a.lecture);
        // Starting at i + 1 compares each pair once and never a lesson with itself.
        for (std::size_t j = i + 1; j < lessons.size(); ++j) {
            const Lesson& b = lessons[j];
            // Two half-open ranges overlap when each starts before the other ends. A lesson at
            // hour 2 with length 2 ends at 4: it meets one that starts at 3, but not one that
            // starts at 4. Hence a lesson may begin right where another ends.
            const bool overlap = a.day == b.day && a.hour < b.hour + b.length && b.hour < a.hour + a.length;
            if (!overlap) continue;
            EXPECT_NE(a.group, b.group) << a.lecture << " and " << b.lecture << " of " << a.group << " at once";
            for (const auto& teacher : a.teachers) {
                EXPECT_EQ(std::count(b.teachers.begin(), b.teachers.end(), teacher), 0) << teacher << " twice at once";
            }
        }
    }
    for (const auto& [day, count] : alanPerDay) EXPECT_LE(count, 4) << "Alan on day " << day.second;
    for (const auto& [groupDay, names] : lecturesOfGroupDay) {
        EXPECT_FALSE(names.count("Maths") && names.count("Science"))
            << groupDay.first << " has Maths and Science on day " << groupDay.second;
    }
}

// Makes one word for the shell. Nothing is special inside single quotes except the quote itself,
// so each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string walkQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the command writes to its standard output.
std::string walkRun(const std::string& command) {
    // Reads in pieces of up to 4096 bytes until the command closes its output; the unique_ptr then
    // waits for it through pclose. The exit status is dropped, and a pipe that could not be opened
    // gives an empty text, so callers judge by what was written.
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return output;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, read);
    return output;
}

std::string walkFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Looks in the folder itself, not below it, and the ending includes its dot. Directory entries
// come in no fixed order, so the sorted result keeps the order of the files the same from run to
// run.
std::vector<fs::path> walkFilesEndingIn(const fs::path& folder, const std::string& ending) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ending) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Every teacher named in the PDFs, and Maths on the page of Ada's timetable.
void walkReadThePdfs(const fs::path& folder) {
    const auto pdfs = walkFilesEndingIn(folder, ".pdf");
    ASSERT_FALSE(pdfs.empty()) << "no PDF in " << folder;
    std::vector<std::string> pages;
    for (const auto& pdf : pdfs) {
        // The dash sends the text to standard output. -layout keeps columns side by side, and
        // pdftotext ends a page with a form feed, which the loop below splits at.
        const std::string text = walkRun("pdftotext -layout " + walkQuoted(pdf.string()) + " - 2>/dev/null");
        std::size_t start = 0;
        // For a text of A, feed, B, feed this stores A and B and leaves start at the end, so no
        // empty last page is added. Text after the last feed is kept by the line after the loop.
        for (std::size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start)) {
            pages.push_back(text.substr(start, feed - start));
            start = feed + 1;
        }
        if (start < text.size()) pages.push_back(text.substr(start));
    }
    for (const std::string name : {"Ada Lovelace", "Alan Turing", "Grace Hopper", "7A", "7B"}) {
        EXPECT_TRUE(std::any_of(pages.begin(), pages.end(),
                                [&](const std::string& page) { return page.find(name) != std::string::npos; }))
            << name << " in no PDF";
    }
    // A page that names her colleague as well may list several teachers and so hold their lectures
    // too. Leaving it out gives a page on which Science would be an error.
    const auto ada = std::find_if(pages.begin(), pages.end(), [](const std::string& page) {
        return page.find("Ada Lovelace") != std::string::npos && page.find("Alan Turing") == std::string::npos;
    });
    ASSERT_NE(ada, pages.end()) << "no page of Ada's own";
    EXPECT_NE(ada->find("Maths"), std::string::npos) << *ada;
    EXPECT_EQ(ada->find("Science"), std::string::npos) << *ada;
}

// The workbook through LibreOffice Calc, every sheet to CSV: the posters list the teachers and
// the groups, Ada's row holds her Maths.
void walkReadTheWorkbook(const fs::path& folder, const fs::path& scratch) {
    const auto workbooks = walkFilesEndingIn(folder, ".xlsx");
    ASSERT_EQ(workbooks.size(), 1u);
    const char* soffice = "/usr/bin/soffice";
    if (!fs::exists(soffice)) {
        // A missing program counts as a failure, not as a skip, so the run cannot pass without
        // having read the workbook.
        ADD_FAILURE() << "LibreOffice Calc is not installed (scripts/install-deps adds it)";
        return;
    }
    const fs::path out = scratch / "csv";
    fs::create_directories(out);
    // The profile of its own under scratch keeps LibreOffice away from the user's settings and
    // from an instance that may be running. timeout ends a conversion that hangs after 300
    // seconds; its exit status is then not 0, and the check below reports the command.
    const std::string command =
        "timeout 300 " + std::string(soffice) + " --headless --norestore -env:UserInstallation=file://" +
        (scratch / "profile").string() +
        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
        "false,-1' --outdir " +
        walkQuoted(out.string()) + " " + walkQuoted(workbooks.front().string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, testing::CsvTable> sheets;
    // A sheet lands in a file named after the workbook and the sheet, so riverside-Teachers.csv
    // would give the sheet Teachers once the prefix is cut.
    const std::string prefix = workbooks.front().stem().string() + "-";
    for (const auto& csv : walkFilesEndingIn(out, ".csv")) {
        std::string name = csv.stem().string();
        if (name.rfind(prefix, 0) == 0) name = name.substr(prefix.size());
        sheets[name] = testing::parseCsv(walkFileText(csv));
    }
    ASSERT_TRUE(sheets.count("Teachers")) << ::testing::PrintToString(sheets.size());
    ASSERT_TRUE(sheets.count("Students"));
    // The pointer leads into the sheet that was passed in and is null when no row starts with the
    // label. It stays good as long as that sheet is not changed.
    const auto rowOf = [](const testing::CsvTable& sheet, const std::string& label) -> const std::vector<std::string>* {
        for (const auto& row : sheet) {
            if (!row.empty() && row[0] == label) return &row;
        }
        return nullptr;
    };
    for (const std::string name : {"Ada Lovelace", "Alan Turing", "Grace Hopper"}) {
        EXPECT_NE(rowOf(sheets["Teachers"], name), nullptr) << name << " on the teachers' poster";
    }
    if (const auto* ada = rowOf(sheets["Teachers"], "Ada Lovelace")) {
        // A double lesson names Maths in one cell only. Three pieces in two groups therefore give
        // 6 cells, not the 8 periods that they fill.
        const auto maths = std::count_if(
            ada->begin(), ada->end(), [](const std::string& cell) { return cell.find("Maths") != std::string::npos; });
        EXPECT_EQ(maths, 6) << ::testing::PrintToString(*ada);
    }
    for (const std::string name : {"7A", "7B"}) {
        const bool listed = std::any_of(sheets["Students"].begin(), sheets["Students"].end(), [&](const auto& row) {
            return !row.empty() && row[0].find(name) != std::string::npos;
        });
        EXPECT_TRUE(listed) << name << " on the students' poster";
    }
}

// The web folder in headless Chromium: Ada's timetable draws each of her sessions.
void walkReadTheWebFolder(const fs::path& folder, const fs::path& scratch) {
    fs::path web;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory() && fs::exists(entry.path() / "manifest.json")) web = entry.path();
    }
    ASSERT_FALSE(web.empty()) << "no web folder in " << folder;
    const char* chromium = "/usr/bin/chromium";
    if (!fs::exists(chromium)) {
        ADD_FAILURE() << "chromium is not installed (scripts/install-deps adds it)";
        return;
    }
    const auto manifest = nlohmann::ordered_json::parse(walkFileText(web / "manifest.json"));
    std::string adaId;
    for (const auto& item : manifest["items"]) {
        if (item.value("name", "") == "Ada Lovelace") adaId = item.value("id", "");
    }
    ASSERT_FALSE(adaId.empty()) << manifest.dump();
    const auto timetable = nlohmann::ordered_json::parse(walkFileText(web / ("timetables/tt_" + adaId + ".json")));
    // The server has to outlive both browser runs below, which load the same address. The
    // timetable's id travels in the fragment, which a browser does not send to the server; the
    // page itself has to read it.
    testing::LoopbackFolderServer server(web);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/index.html#tt=" + adaId;
    // The virtual time budget lets Chromium run the page's timers ahead by up to 3000 ms before it
    // dumps or draws, so no real waiting is needed. The separate user data directory keeps the
    // user's own browser profile out of it.
    const std::string browse = std::string(chromium) +
                               " --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars"
                               " --virtual-time-budget=3000 --window-size=1500,1000 --user-data-dir=" +
                               walkQuoted((scratch / "profile").string());
    const std::string dom = walkRun(browse + " --dump-dom " + walkQuoted(url) + " 2>/dev/null");
    // Without this marker a page that was dumped too early would show up as missing sessions, and
    // the count below would point at the wrong cause.
    ASSERT_NE(dom.find("data-ready=\"true\""), std::string::npos) << dom.substr(0, 2000);
    std::size_t drawn = 0;
    // Counts the exact attribute, so an element with a further class beside session is not
    // counted. at + 1 moves past the last hit, or the search would find the same one forever.
    for (std::size_t at = dom.find("class=\"session\""); at != std::string::npos;
         at = dom.find("class=\"session\"", at + 1)) {
        ++drawn;
    }
    // Three pieces of Maths in two groups. Fixing the number here keeps the next line from
    // comparing 0 with 0.
    EXPECT_EQ(timetable["sessions"].size(), 6u);
    EXPECT_EQ(drawn, timetable["sessions"].size());
    EXPECT_NE(dom.find("Maths"), std::string::npos);
    const fs::path shot = fs::path(MV_SCREENSHOT_DIR) / "walk" / "web-ada.png";
    walkRun(browse + " --screenshot=" + walkQuoted(shot.string()) + " " + walkQuoted(url) + " 2>/dev/null");
    EXPECT_TRUE(fs::exists(shot));
}

// Runs the real shell in a window against a back end on this machine. The helpers build on each
// other: find and findNamed look once, await pumps the main loop until something shows, and
// clickNamed or chooseInCombo wait for their target first and then let the loop handle the events.
// Lookups go by widget name or text, so few pointers have to be kept across a rebuilt panel.
// Helpers that answer a value report a failure and return null or false, which the test has to
// check.
struct HandBuiltSchoolWalkTest : ::testing::Test {
    // The process id keeps two runs at the same time apart.
    fs::path home = fs::temp_directory_path() / ("mv-walk-" + std::to_string(::getpid()));
    testing::LocalBackend backend;
    Gtk::Window window;
    Gtk::EventBox container;
    std::unique_ptr<HidingWindowManager> windowManager;
    std::unique_ptr<runner::GdkScreenRetriever> screens;
    std::unique_ptr<AppShell> shell;
    XTestInput input;
    std::string shotPrefix = "walk/";
    int shotNumber = 0;

    void SetUp() override {
        // A run that was killed never reached TearDown, and its process id may come round again.
        fs::remove_all(home);
        fs::create_directories(home);
        ASSERT_TRUE(backend.start(home));
        setApiBaseUrlForTesting(backend.baseUrl);
        window.set_title("morvalen_timetable");
        window.set_default_size(1280, 720);
        window.move(0, 0);
        container.show();
        window.add(container);
        gtk_widget_realize(GTK_WIDGET(window.gobj()));
        windowManager = std::make_unique<HidingWindowManager>(window);
        screens = std::make_unique<runner::GdkScreenRetriever>(window.gobj());
        AppShellOptions options;
        options.assetsDirectory = std::string(MV_BUILD_DIR) + "/assets";
        // A pointer to a pointer, because the store does not exist yet. Copies of both lambdas
        // share the outer one: openStore fills it, and the services' preferences read it later.
        // Until openStore has run, they get null.
        auto preferences = std::make_shared<std::shared_ptr<KeyValueStore>>();
        const fs::path preferencesFile = home / "preferences.json";
        options.openStore = [preferences, preferencesFile] {
            *preferences = std::make_shared<JsonFileStore>(preferencesFile.string());
            return *preferences;
        };
        options.makeServices = [preferences](GlibExecutor& executor) {
            AccountPlatform platform;
            platform.preferences = [preferences] { return *preferences; };
            platform.openTokenStore = []() -> Task<std::unique_ptr<TokenStore>> {
                co_return std::make_unique<testing::MemoryTokenStore>();
            };
            platform.transport = CertificatePinning::createClient(executor);
            platform.resolver = std::make_unique<SystemHostResolver>(executor);
            platform.backendHost = "127.0.0.1";
            return std::make_unique<AccountStartupServices>(executor, std::move(platform));
        };
        options.wiring = StartupWiring{[] { registerNativeCpSat(); }, [] { registerNativeSolverLicenses(); },
                                       [] { shell::installLectureSessionFactory(); }};
        shell = std::make_unique<AppShell>(window, container, *windowManager, *screens, std::move(options));
    }
    void TearDown() override {
        // The shell goes first, while the window, its manager and the back end it talks to are
        // still there. The home folder goes last, since the preferences file and the back end were
        // both placed in it.
        shell.reset();
        setApiBaseUrlForTesting("");
        backend.stop();
        fs::remove_all(home);
    }

    // The first shown widget of type W in any shown window whose text is text.
    template <typename W = Gtk::Widget>
    W* find(const std::string& text, Gtk::Widget* under = nullptr) {
        // walkEach cannot be stopped, so after the first hit the visitor returns at once for the
        // rest. With under given the search stays inside that widget, which tells apart equal
        // texts such as the figures in the solver's tiles.
        W* found = nullptr;
        const auto look = [&](Gtk::Widget& root) {
            walkEach(root, [&](Gtk::Widget& widget) {
                if (found != nullptr) return;
                if (auto* typed = dynamic_cast<W*>(&widget); typed && walkShown(widget) && walkTextOf(widget) == text)
                    found = typed;
            });
        };
        if (under != nullptr) {
            look(*under);
        } else {
            for (Gtk::Window* shown : walkShownWindows()) look(*shown);
        }
        return found;
    }
    template <typename W = Gtk::Widget>
    W* findNamed(const std::string& name) {
        // One match per window is tried: if findWidget meets a hidden widget of that name, the
        // search moves on to the next window instead of looking for another in the same one.
        for (Gtk::Window* shown : walkShownWindows()) {
            if (auto* found = ui_testing::findWidget<W>(*shown, name); found && walkShown(*found)) return found;
        }
        return nullptr;
    }
    template <typename W = Gtk::Widget>
    W* await(const std::function<W*()>& look, const std::string& what, std::chrono::milliseconds limit = 20s) {
        // The assignment inside the condition keeps the last answer, so the widget that ended the
        // wait is the one returned. EXPECT is used because ASSERT cannot return from a function
        // with a result; callers have to test for null.
        W* found = nullptr;
        pumpUntil([&] { return (found = look()) != nullptr; }, limit);
        EXPECT_NE(found, nullptr) << "not shown: " << what;
        if (found == nullptr) {
            for (Gtk::Window* shown : walkShownWindows()) walkDump(*shown);
        }
        return found;
    }
    template <typename W = Gtk::Widget>
    W* awaitText(const std::string& text, std::chrono::milliseconds limit = 20s) {
        return await<W>([&] { return find<W>(text); }, text, limit);
    }
    template <typename W = Gtk::Widget>
    W* awaitNamed(const std::string& name, std::chrono::milliseconds limit = 20s) {
        return await<W>([&] { return findNamed<W>(name); }, name, limit);
    }
    // Clicks the shown button (or any widget) that reads text; false when none shows.
    bool clickText(const std::string& text) {
        auto* widget = awaitText(text);
        if (widget == nullptr) return false;
        input.click(*widget);
        pumpFor(100ms);
        return true;
    }
    bool clickNamed(const std::string& name) {
        // The short pump after the click lets the handlers run, so the next step meets the new
        // state. It is no guarantee for anything slower; such steps wait for their own sign.
        auto* widget = awaitNamed(name);
        if (widget == nullptr) return false;
        input.click(*widget);
        pumpFor(100ms);
        return true;
    }
    // Clicks into the entry and replaces what it holds with text, typed.
    void typeInto(Gtk::Widget& entry, const std::string& text) {
        // Typed keys go to the window that has the focus, so a dialog needs it before the click.
        // Control+A selects the old text, which the first typed key replaces.
        auto* toplevel = dynamic_cast<Gtk::Window*>(entry.get_toplevel());
        if (toplevel != nullptr) input.focus(*toplevel);
        input.click(entry);
        input.key(XK_a, true);
        input.type(text);
    }
    // The top-most shown window other than the main one (a dialog), if any.
    Gtk::Window* shownDialog() {
        // The last match in GTK's list wins, and null means that only the main window is shown.
        // shoot takes null as the main window, so the result can be passed on directly.
        Gtk::Window* dialog = nullptr;
        for (Gtk::Window* shown : walkShownWindows()) {
            if (shown != &window && shown->get_window()) dialog = shown;
        }
        return dialog;
    }
    // No screen may say that it is missing.
    void expectNothingMissing(const std::string& where) {
        for (Gtk::Window* shown : walkShownWindows()) {
            walkEach(*shown, [&](Gtk::Widget& widget) {
                EXPECT_EQ(walkTextOf(widget).find("Not yet implemented"), std::string::npos)
                    << where << ": " << G_OBJECT_TYPE_NAME(widget.gobj());
            });
        }
    }
    // The main window (or the dialog on top) into screenshots/walk/NN-name.png.
    void shoot(const std::string& name, Gtk::Widget* what = nullptr) {
        // The pump lets pending layout and drawing finish before the picture. The counter is
        // raised before it is printed, so the first file is 01-registration, and names sort in the
        // order of the walk.
        pumpFor(150ms);
        expectNothingMissing(name);
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++shotNumber);
        // Created with the dark subfolder at once, because shootBoth writes there without creating
        // it.
        fs::create_directories(fs::path(MV_SCREENSHOT_DIR) / "walk" / "dark");
        ui_testing::screenshot(what != nullptr ? *what : window, shotPrefix + number + name);
    }
    // A key screen: light, then once more in dark.
    void shootBoth(const std::string& name, Gtk::Widget* what = nullptr) {
        // The dark picture keeps the name without a number, in walk/dark. The theme is set back to
        // light at the end, which the steps that follow and their pictures count on.
        shoot(name, what);
        shell->theme().apply(true);
        pumpFor(300ms);
        ui_testing::screenshot(what != nullptr ? *what : window, shotPrefix + "dark/" + name);
        shell->theme().apply(false);
        pumpFor(200ms);
    }
    void button(bool down) {
        // XTest only queues the request; XFlush sends it to the server before the loop is pumped
        // for the answer. The event goes wherever the pointer is, so moveTo has to come first.
        // Press and release are separate calls to let a drag happen in between.
        XTestFakeButtonEvent(gdk_x11_display_get_xdisplay(gdk_display_get_default()), 1, down ? 1 : 0, 0);
        XFlush(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        pumpFor(60ms);
    }
    void clickAt(Gtk::Widget& widget, double x, double y) {
        input.moveTo(widget, x, y);
        button(true);
        button(false);
        pumpFor(100ms);
    }
    SchoolTreeView* tree() {
        // Only the main window is searched, and null means that no mapped tree is there. The tree
        // is looked up anew on each call, so closing and reopening a document cannot leave an old
        // pointer behind.
        SchoolTreeView* found = nullptr;
        walkEach(window, [&](Gtk::Widget& widget) {
            if (found == nullptr) found = dynamic_cast<SchoolTreeView*>(&widget);
        });
        return found;
    }
    // The key of the tree's row that reads label (under a row whose key starts with within).
    std::vector<std::string> treeKeys(const std::string& label, const std::string& prefix) {
        // Unlike treeKey this gathers every match, since the same lecture has a row under each
        // group. refreshNow comes first so that the frame reflects what was changed just before;
        // rows in folded branches have to be opened to be found.
        std::vector<std::string> keys;
        if (auto* view = tree()) {
            view->refreshNow();
            for (const auto& row : view->frame().rows) {
                if (row.label == label && row.key.rfind(prefix, 0) == 0) keys.push_back(row.key);
            }
        }
        return keys;
    }
    // The first shown widget whose name starts with prefix.
    Gtk::Widget* findNamePrefix(const std::string& prefix) {
        Gtk::Widget* found = nullptr;
        for (Gtk::Window* shown : walkShownWindows()) {
            walkEach(*shown, [&](Gtk::Widget& widget) {
                if (found == nullptr && walkShown(widget) && widget.get_name().rfind(prefix, 0) == 0) found = &widget;
            });
        }
        return found;
    }
    std::string treeKey(const std::string& label, const std::string& prefix = "") {
        // The label alone can be ambiguous: Maths is a course lecture and also a lecture of each
        // group. A prefix such as courselecture: picks the kind. An empty answer means that there
        // is no such row.
        auto* view = tree();
        if (view == nullptr) return "";
        view->refreshNow();
        for (const auto& row : view->frame().rows) {
            if (row.label == label && row.key.rfind(prefix, 0) == 0) return row.key;
        }
        return "";
    }
    // A click on the tree's row of that key, off its chevron.
    bool clickTreeRow(const std::string& key, bool control = false) {
        auto* view = tree();
        EXPECT_NE(view, nullptr);
        if (view == nullptr) return false;
        view->refreshNow();
        const auto where = view->rowRectangle(key);
        EXPECT_GT(where.get_height(), 0) << key;
        // A row that is not on show has no height, and a click there would hit something else.
        if (where.get_height() <= 0) return false;
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        // Control is held by its own key event around the click, so the tree sees a control click
        // and adds the row to the selection. It must be released again, or the keys typed later
        // would act as shortcuts.
        const KeyCode controlKey = XKeysymToKeycode(display, XK_Control_L);
        if (control) XTestFakeKeyEvent(display, controlKey, True, 0);
        clickAt(view->rowsArea(), where.get_x() + where.get_width() * 0.6, where.get_y() + where.get_height() / 2.0);
        if (control) XTestFakeKeyEvent(display, controlKey, False, 0);
        XFlush(display);
        pumpFor(300ms);
        return true;
    }
    bool openTreeRow(const std::string& key) {
        auto* view = tree();
        if (view == nullptr) return false;
        view->refreshNow();
        const auto chevron = [&] {
            view->refreshNow();
            const auto* row = view->frame().row(key);
            return row != nullptr ? row->chevron : TreeChevron::none;
        };
        // A click would fold an open row, so this returns before it. That makes the call
        // repeatable, and the walk can open the same branch in several steps.
        if (chevron() == TreeChevron::open) return true;
        const auto where = view->chevronRectangle(key);
        EXPECT_GT(where.get_width(), 0) << "no chevron on the row " << key;
        if (where.get_width() <= 0) {
            for (const auto& row : view->frame().rows) std::fprintf(stderr, "tree row %s\n", row.key.c_str());
            return false;
        }
        clickAt(view->rowsArea(), where.get_x() + where.get_width() / 2.0, where.get_y() + where.get_height() / 2.0);
        EXPECT_TRUE(pumpUntil([&] { return chevron() == TreeChevron::open; }, 5s)) << key << " stays closed";
        pumpFor(200ms);
        return true;
    }
    // The entries of a combo box, as shown.
    static std::vector<std::string> comboEntries(Gtk::ComboBox& combo) {
        // Takes column 0 of the model as the text, which is where Gtk::ComboBoxText keeps it. The
        // answer keeps the model's order, as chooseInCombo uses the position as the row number.
        std::vector<std::string> entries;
        auto model = combo.get_model();
        if (!model) return entries;
        for (const auto& row : model->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            entries.push_back(text);
        }
        return entries;
    }
    // Chooses the combo's first entry that fits, in its pop-up menu with the arrow keys.
    bool chooseInCombo(const std::string& name, const std::function<bool(const std::string&)>& fits) {
        // The options pages' drop-downs are choice buttons.
        if (auto* choice = awaitNamed<Gtk::Widget>(name); dynamic_cast<ChoiceButton*>(choice) != nullptr) {
            auto* button = dynamic_cast<ChoiceButton*>(choice);
            int target = -1;
            for (std::size_t i = 0; i < button->entries().size() && target < 0; ++i) {
                if (fits(button->entries()[i].label)) target = static_cast<int>(i);
            }
            EXPECT_GE(target, 0) << name << ": no fitting entry";
            if (target < 0) return false;
            if (button->active() == target) return true;
            EXPECT_TRUE(ui_testing::chooseWithPointer(input, *button, target)) << name << ": no list";
            pumpFor(300ms);
            auto* after = findNamed<ChoiceButton>(name);
            const bool done = after != nullptr && after->active() == target;
            EXPECT_TRUE(done) << name << " wanted " << button->entries()[static_cast<std::size_t>(target)].label;
            return done;
        }
        auto* combo = awaitNamed<Gtk::ComboBox>(name);
        if (combo == nullptr) return false;
        const auto entries = comboEntries(*combo);
        int target = -1;
        for (std::size_t i = 0; i < entries.size() && target < 0; ++i) {
            if (fits(entries[i])) target = static_cast<int>(i);
        }
        EXPECT_GE(target, 0) << name << ": no fitting entry among " << ::testing::PrintToString(entries);
        if (target < 0) return false;
        const int active = combo->get_active_row_number();
        if (active == target) return true;
        input.click(*combo);
        // The pop-up menu attached to the combo: its items follow the entries.
        Gtk::Menu* menu = nullptr;
        // The pop-up is a menu in a toplevel window of its own. Its attach widget tells it from
        // other menus, and the wait ends as soon as it is mapped.
        pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                walkEach(*shown, [&](Gtk::Widget& widget) {
                    auto* candidate = dynamic_cast<Gtk::Menu*>(&widget);
                    if (candidate != nullptr && candidate->get_attach_widget() == combo) menu = candidate;
                });
            }
            return menu != nullptr;
        });
        EXPECT_NE(menu, nullptr) << name << ": no pop-up";
        if (menu == nullptr) return false;
        pumpFor(300ms);
        std::vector<Gtk::MenuItem*> items;
        for (Gtk::Widget* child : menu->get_children()) {
            if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) items.push_back(item);
        }
        // The position among the entries is used as the position among the menu items. That only
        // holds if nothing else, such as a separator, is in the menu, so the numbers are compared
        // first.
        EXPECT_EQ(items.size(), entries.size()) << name;
        if (static_cast<std::size_t>(target) >= items.size()) return false;
        input.click(*items[static_cast<std::size_t>(target)]);
        pumpFor(300ms);
        // Looked up again by name, because choosing may replace the combo by a new one; the old
        // pointer is not used after the click.
        auto* after = findNamed<Gtk::ComboBox>(name);
        const bool done = after != nullptr && after->get_active_row_number() == target;
        EXPECT_TRUE(done) << name << " wanted " << entries[static_cast<std::size_t>(target)];
        return done;
    }
    // Types into the named entry of the dialog on top and confirms it with its named button.
    void fillAndConfirm(const std::string& dialogName, const std::vector<std::pair<std::string, std::string>>& fields,
                        const std::string& confirm, const std::string& shotName = "") {
        // Fields are typed in the order given, with the picture taken just before confirming. An
        // ASSERT in here only leaves this helper, so the test itself notices a failure at its next
        // own step.
        Gtk::Window* dialog = await<Gtk::Window>(
            [&]() -> Gtk::Window* {
                for (Gtk::Window* shown : walkShownWindows()) {
                    if (shown->get_name() == dialogName) return shown;
                }
                return nullptr;
            },
            dialogName);
        ASSERT_NE(dialog, nullptr);
        pumpFor(200ms);
        for (const auto& [field, text] : fields) {
            auto* entry = ui_testing::findWidget<Gtk::Entry>(*dialog, field);
            ASSERT_NE(entry, nullptr) << field;
            typeInto(*entry, text);
        }
        if (!shotName.empty()) shoot(shotName, dialog);
        auto* button = ui_testing::findWidget<Gtk::Widget>(*dialog, confirm);
        ASSERT_NE(button, nullptr) << confirm;
        input.click(*button);
        // A dialog that refuses its input stays open, so its disappearance is the sign that the
        // input was taken. The window is looked for by name, since the pointer may be dead once
        // the dialog is closed.
        ASSERT_TRUE(pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (shown->get_name() == dialogName) return false;
            }
            return true;
        })) << dialogName
            << " stays open";
        pumpFor(300ms);
    }
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& message : shell->gui().messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
    // A click on the tab of the shown notebook whose label reads title.
    bool clickTab(const std::string& title) {
        Gtk::Widget* label = await<Gtk::Widget>(
            [&]() -> Gtk::Widget* {
                Gtk::Widget* found = nullptr;
                walkEach(window, [&](Gtk::Widget& widget) {
                    auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget);
                    if (found != nullptr || notebook == nullptr) return;
                    // The labels have to be fetched page by page, because a notebook does not list
                    // them among its children. Tabs that are not mapped are passed over, and find
                    // looks inside the tab, where the label may sit beside an icon.
                    for (int page = 0; page < notebook->get_n_pages(); ++page) {
                        Gtk::Widget* tab = notebook->get_tab_label(*notebook->get_nth_page(page));
                        if (tab == nullptr || !tab->get_mapped()) continue;
                        if (auto* text = find<Gtk::Label>(title, tab)) found = text;
                    }
                });
                return found;
            },
            "tab " + title);
        if (label == nullptr) return false;
        input.click(*label);
        pumpFor(400ms);
        return true;
    }
    void dumpAll() {
        for (Gtk::Window* shown : walkShownWindows()) walkDump(*shown);
    }
    // The shown window of that name (a dialog), waited for.
    Gtk::Window* awaitWindow(const std::string& name, std::chrono::milliseconds limit = 20s) {
        return await<Gtk::Window>(
            [&]() -> Gtk::Window* {
                for (Gtk::Window* shown : walkShownWindows()) {
                    if (shown->get_name() == name) return shown;
                }
                return nullptr;
            },
            name, limit);
    }
    bool windowGone(const std::string& name) {
        // Waits for the window to go instead of asking once, as a dialog closes only after the
        // loop has handled the click. False means that it was still there when the time ran out.
        return pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (shown->get_name() == name) return false;
            }
            return true;
        });
    }
    // A click on the edit icon of the shown list's row that reads name.
    bool clickRowEdit(const std::string& name) {
        auto* view = awaitNamed("object-generator-list");
        if (view == nullptr) return false;
        auto* table = ui_testing::findWidget<Gtk::TreeView>(*view, "object-list-table");
        ObjectListModelBase* list = objectListModelOf(*view);
        EXPECT_TRUE(table != nullptr && list != nullptr);
        if (table == nullptr || list == nullptr) return false;
        int row = -1;
        // The row is found by name in the list's model, and its position is used as the row of the
        // table, so both must have the same order.
        for (std::size_t i = 0; i < list->rows().size(); ++i) {
            if (list->rows()[i].name == name) row = static_cast<int>(i);
        }
        EXPECT_GE(row, 0) << name;
        if (row < 0) return false;
        Gtk::TreeModel::Path path;
        path.push_back(row);
        Gdk::Rectangle area;
        // The cell area is given in the coordinates of the tree view's inner window, which starts
        // below the column headers; the conversion adds that offset. The edit icon lies in the
        // last column, and 18 pixels in from its left edge hits it.
        table->get_cell_area(path, *table->get_column(table->get_n_columns() - 1), area);
        int x = 0, y = 0;
        table->convert_bin_window_to_widget_coords(area.get_x() + 18, area.get_y() + area.get_height() / 2, x, y);
        clickAt(*table, x, y);
        return true;
    }
    // Scrolls the scroller with the wheel until y of its child shows, well inside.
    void wheelInto(Gtk::ScrolledWindow& scroller, Gtk::Widget& child, double y) {
        auto adjustment = scroller.get_vadjustment();
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        for (int turn = 0; turn < 40; ++turn) {
            // The adjustment's value is the child's y at the top of the visible part. With a page
            // of 400 at the top, y from 40 to 360 counts as shown. A point closer than 40 to
            // either end of the child cannot get there, as the scroller stops, and ends in the
            // failure below.
            const double top = adjustment->get_value();
            const double page = adjustment->get_page_size();
            const bool below = y > top + page - 40;
            const bool above = y < top + 40;
            if (!below && !above) return;
            // The pointer has to be over the child for the wheel to reach the scroller. Its place
            // is reckoned anew each turn, because the child moves under it. Buttons 4 and 5 are
            // the wheel up and down in X11.
            input.moveTo(child, child.get_allocated_width() / 2.0, top + page / 2);
            XTestFakeButtonEvent(display, below ? 5 : 4, True, 0);
            XTestFakeButtonEvent(display, below ? 5 : 4, False, 0);
            XFlush(display);
            pumpFor(80ms);
        }
        ADD_FAILURE() << "cannot scroll to " << y;
    }
    // Presses at (x, y) of the widget, moves by (dx, dy) in steps and lets go.
    void dragBy(Gtk::Widget& widget, double x, double y, double dx, double dy, int steps = 8) {
        input.moveTo(widget, x, y);
        button(true);
        // Small steps give the widget motion events to follow; with 8 steps and a dx of 80 each
        // moves 10 pixels. The last step lands on the target, and the pump lets it be handled
        // before the release.
        for (int step = 1; step <= steps; ++step) input.moveTo(widget, x + dx * step / steps, y + dy * step / steps);
        pumpFor(100ms);
        button(false);
        pumpFor(150ms);
    }
    // One export through the toolbar's dialog: the format, the kinds ticked, the folder when the
    // dialog does not remember one yet; answers the message's path.
    void exportThroughTheDialog(const std::string& format, const std::set<std::string>& kinds, const fs::path& folder,
                                const std::string& shotName) {
        ASSERT_TRUE(clickNamed("toolbar-reports"));
        Gtk::Window* dialog = awaitWindow("export-dialog");
        ASSERT_NE(dialog, nullptr);
        pumpFor(300ms);
        auto* formatButton = ui_testing::findWidget<Gtk::ToggleButton>(*dialog, "export-format-" + format);
        ASSERT_NE(formatButton, nullptr);
        input.click(*formatButton);
        pumpFor(200ms);
        for (const std::string kind : {"studentGroups", "professors", "rooms", "meetings"}) {
            auto* check = ui_testing::findWidget<Gtk::CheckButton>(*dialog, "export-item-" + kind);
            ASSERT_NE(check, nullptr) << kind;
            // A click toggles, so only boxes that differ from the wish are clicked. With
            // studentGroups and professors wanted, a ticked rooms box is cleared and an unticked
            // one is left alone.
            if (check->get_active() != (kinds.count(kind) > 0)) {
                scrollToShow(*check);
                input.click(*check);
                pumpFor(100ms);
            }
            EXPECT_EQ(check->get_active(), kinds.count(kind) > 0) << kind;
        }
        auto* shownFolder = ui_testing::findWidget<Gtk::Label>(*dialog, "export-folder");
        ASSERT_NE(shownFolder, nullptr);
        if (shownFolder->get_text() != folder.string()) {
            auto* browse = ui_testing::findWidget<Gtk::Button>(*dialog, "export-browse");
            ASSERT_NE(browse, nullptr);
            scrollToShow(*browse);
            input.click(*browse);
            auto* chooser = await<Gtk::FileChooserDialog>(
                [] { return ui_testing::shownFileChooser("Select Export Folder"); }, "the folder chooser");
            ASSERT_NE(chooser, nullptr);
            pumpFor(300ms);
            input.focus(*chooser);
            // Control+L opens the chooser's path entry and Control+A selects what is in it, so
            // typing replaces it. The slash at the end names the folder itself and not an entry in
            // its parent.
            input.key(XK_l, true);
            input.key(XK_a, true);
            input.type(folder.string() + "/");
            shoot("export-folder-chooser", chooser);
            auto* open = chooser->get_widget_for_response(Gtk::RESPONSE_ACCEPT);
            ASSERT_NE(open, nullptr);
            input.click(*open);
            ASSERT_TRUE(pumpUntil([&] { return shownFolder->get_text() == folder.string(); }, 10s))
                << shownFolder->get_text().raw();
        }
        shoot(shotName, dialog);
        auto* start = ui_testing::findWidget<Gtk::Button>(*dialog, "export-start");
        ASSERT_NE(start, nullptr);
        input.click(*start);
        auto* ok = await<Gtk::Widget>([&] { return findNamed("export-message-ok"); }, "the export's message", 120s);
        ASSERT_NE(ok, nullptr);
        pumpFor(200ms);
        auto* said = findNamed<Gtk::Label>("export-message-body");
        ASSERT_NE(said, nullptr);
        // The button alone does not prove success, as the message may also tell of a failure; the
        // text has to be read.
        EXPECT_EQ(said->get_text().raw().find("failed"), std::string::npos) << format << ": " << said->get_text().raw();
        shoot(shotName + "-done", shownDialog());
        input.click(*ok);
        ASSERT_TRUE(windowGone("export-dialog"));
        pumpFor(200ms);
    }
    // Scrolls the scrolled window around a widget so that the widget shows.
    void scrollToShow(Gtk::Widget& widget) {
        for (Gtk::Widget* up = widget.get_parent(); up != nullptr; up = up->get_parent()) {
            auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
            if (scroller == nullptr || scroller->get_child() == nullptr) continue;
            int x = 0, y = 0;
            widget.translate_coordinates(*scroller->get_child(), 0, 0, x, y);
            wheelInto(*scroller, *scroller->get_child(), y + widget.get_allocated_height() / 2.0);
            return;
        }
    }
};

// One long test, because the later stages work on what the earlier ones made. ASSERT guards what
// the next step cannot do without, EXPECT what may be wrong while the walk goes on. Helpers with
// ASSERTs of their own do not stop the test, so a dialog that failed is only noticed by a later
// lookup.
TEST_F(HandBuiltSchoolWalkTest, ASchoolMadeFromNothingWithPointerAndKeysIsCheckedSavedAndReopened) {
    const auto started = std::chrono::steady_clock::now();
    // Only this run's pictures.
    fs::remove_all(fs::path(MV_SCREENSHOT_DIR) / "walk");
    shell->theme().apply(false);
    shell->start();
    ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root"; }, 40s));
    pumpFor(500ms);
    input.focus(window);

    // 1. Registered at the stand-in back end, the welcome screen, a new document named by hand.
    ASSERT_TRUE(clickNamed("login-sign-up"));
    ASSERT_NE(awaitNamed("register-name"), nullptr);
    for (const auto& [field, text] :
         std::vector<std::pair<std::string, std::string>>{{"register-name", "Ada"},
                                                          {"register-surname", "Lovelace"},
                                                          {"register-email", "head@riverside.test"},
                                                          {"register-password", "Sturdy-Pass1"},
                                                          {"register-confirmation", "Sturdy-Pass1"},
                                                          {"register-schoolName", "Riverside School"}}) {
        auto* entry = awaitNamed<Gtk::Entry>(field);
        ASSERT_NE(entry, nullptr);
        typeInto(*entry, text);
        // Typed keys travel through the X server; reading the entry back catches any that were
        // lost or went to another field.
        EXPECT_EQ(entry->get_text(), text) << field;
    }
    // The page's texts and its filled button read as on the sign-in page alone.
    ui_testing::expectReadableEmphasisedButtons(window, "walk registration");
    if (auto* title = find<Gtk::Label>("Create Account")) {
        Gdk::RGBA primary;
        ASSERT_TRUE(title->get_style_context()->lookup_color("mv_text_primary", primary));
        EXPECT_EQ(title->get_style_context()->get_color(title->get_style_context()->get_state()).to_string(),
                  primary.to_string());
    }
    shoot("registration");
    ASSERT_TRUE(clickNamed("register-submit"));
    ASSERT_NE(awaitNamed("welcome-new-document", 60s), nullptr);
    pumpFor(300ms);
    shootBoth("welcome");
    ASSERT_TRUE(clickNamed("welcome-new-document"));
    if (auto* name = findNamed<Gtk::Entry>("school-name-entry")) {
        typeInto(*name, "Riverside School");
        shoot("school-name", shownDialog());
        input.key(XK_Return);
    }
    ASSERT_NE(await<SchoolTreeView>([&] { return tree(); }, "the school tree", 30s), nullptr);
    pumpFor(500ms);
    shoot("new-document");

    // 2. The week: from 08:30, five days, lunch after the fourth period, in the time-collection editor.
    {
        auto* view = tree();
        input.click(view->header());
        pumpFor(300ms);
        ASSERT_TRUE(clickTab("Time Collections"));
        ASSERT_TRUE(clickNamed("time-collection-warning-dialog-confirm"));
        pumpFor(300ms);
        ASSERT_TRUE(clickNamed("time-collection-settings"));
        ASSERT_NE(awaitNamed("time-collection-settings-dialog"), nullptr);
        ASSERT_TRUE(chooseInCombo("time-collection-settings-hour", [](const std::string& t) { return t == "08"; }));
        ASSERT_TRUE(chooseInCombo("time-collection-settings-minute", [](const std::string& t) { return t == "30"; }));
        ASSERT_TRUE(chooseInCombo("time-collection-settings-days", [](const std::string& t) { return t[0] == '5'; }));
        shoot("week-settings", shownDialog());
        ASSERT_TRUE(clickNamed("time-collection-settings-apply"));
        pumpFor(500ms);
        if (findNamed("time-collection-settings-dialog") != nullptr) dumpAll();
        TimeCollectionEditor* editor = nullptr;
        // Applying the settings may rebuild the page, so the editor is looked up in the widget
        // tree while waiting, and it only counts once it has its grid.
        ASSERT_TRUE(pumpUntil([&] {
            walkEach(window, [&](Gtk::Widget& widget) {
                if (auto* found = dynamic_cast<TimeCollectionEditor*>(&widget)) editor = found;
            });
            return editor != nullptr && editor->grid() != nullptr;
        }));
        auto& body = editor->grid()->body();
        const auto week = shell->gui().activeDataEnvironment()->school()->timeCollections().front();
        // The day starts where the settings said: eight periods of an hour from 08:30.
        ASSERT_TRUE(pumpUntil([&] { return week->getInterval(0, 0)->getStartMinutes() == 8 * 60 + 30; }, 5s))
            << week->getInterval(0, 0)->getStartMinutes();
        ASSERT_EQ(week->getNumSlots(0), 8);
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(editor->grid());
        ASSERT_NE(scroller, nullptr);
        // The point at `fraction` of a slot's height, in the body's own coordinates.
        const auto slotPoint = [&](int slot, double fraction) {
            // slotRect counts from the left edge of the whole grid, including the column of time
            // labels, while the body begins after it. Taking labelWidth off turns one into the
            // other. The rectangle is read at each call, since earlier drags change the periods.
            const auto box = body.geometry().slotRect(0, slot);
            EXPECT_TRUE(box.has_value()) << slot;
            return std::make_pair(box->x - TimeGridGeometry::labelWidth + box->width / 2,
                                  box->y + box->height * fraction);
        };
        // The last two periods become one (a double click on the top of the last), so seven remain.
        {
            const auto [x, y] = slotPoint(7, 0.1);
            wheelInto(*scroller, body, y);
            input.moveTo(body, x, y);
            // Each button call pumps for 60 ms, which puts the second press about 120 ms after the
            // first, well within GTK's usual limit of 400 ms for a double click.
            for (int press = 0; press < 2; ++press) {
                button(true);
                button(false);
            }
            ASSERT_TRUE(pumpUntil([&] { return week->getNumSlots(0) == 7; }, 5s));
        }
        // Each period but the lunch shortened to 50 minutes by dragging its lower edge up.
        for (const int slot : {0, 1, 2, 3, 5, 6}) {
            // The drag relies on one pixel standing for one minute: a period of 60 minutes is
            // dragged up by 60 - 50 = 10 pixels, in ten steps of one. The merged last period is
            // longer and is dragged further by the same rule.
            const std::int64_t from = week->getInterval(0, slot)->getDurationMinutes();
            const auto bottom = slotPoint(slot, 1.0);
            // First a point 20 pixels above the new edge is brought into view, then the present
            // edge, so that the pointer can stay over the visible body for the whole drag.
            wheelInto(*scroller, body, bottom.second - from + 50 - 20);
            wheelInto(*scroller, body, bottom.second);
            dragBy(body, bottom.first, bottom.second - 3, 0, -static_cast<double>(from - 50), 10);
            ASSERT_EQ(week->getInterval(0, slot)->getDurationMinutes(), 50) << "period " << slot;
        }
        // 60 rather than 0, because wheelInto keeps 40 pixels clear and could not bring the very
        // top into its range.
        wheelInto(*scroller, body, 60);
        for (int day = 0; day < 5; ++day) {
            // The shortening was done in the first day's column and is expected in the others too,
            // but the lunch is set day by day. Slot 4 is the fifth of the day, after four periods.
            const auto box = body.geometry().slotRect(day, 4);
            ASSERT_TRUE(box.has_value()) << day;
            input.moveTo(body, box->x - TimeGridGeometry::labelWidth + box->width / 2, box->y + box->height / 2);
            Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
            // Button 3 opens the slot's menu. button() only presses button 1, hence the direct
            // calls.
            XTestFakeButtonEvent(display, 3, True, 0);
            XTestFakeButtonEvent(display, 3, False, 0);
            XFlush(display);
            ASSERT_TRUE(pumpUntil([&] { return body.slotMenu() && body.slotMenu()->get_mapped(); }));
            pumpFor(150ms);
            Gtk::MenuItem* lunch = nullptr;
            for (Gtk::Widget* child : body.slotMenu()->get_children()) {
                auto* item = dynamic_cast<Gtk::MenuItem*>(child);
                if (item != nullptr && item->get_label() == "Lunch") lunch = item;
            }
            ASSERT_NE(lunch, nullptr);
            input.click(*lunch);
            pumpFor(200ms);
        }
        shootBoth("week");
        // Five days of six 50-minute periods from 08:30, the lunch after the fourth.
        for (int day = 0; day < 5; ++day) {
            // The count is asserted before the slots are read, since getInterval is asked for
            // slots up to 6. The durations show that edits made in one column reached the other
            // days.
            ASSERT_EQ(week->getNumSlots(day), 7) << day;
            EXPECT_EQ(week->getInterval(day, 0)->getStartMinutes(), 8 * 60 + 30) << day;
            for (int slot = 0; slot < 7; ++slot) {
                EXPECT_EQ(week->getSlotType(day, slot), slot == 4 ? slotTypeLunch : slotTypeLective) << slot;
                if (slot != 4) {
                    EXPECT_EQ(week->getInterval(day, slot)->getDurationMinutes(), 50) << slot;
                }
            }
        }
    }

    // 3. Teachers through the Professors list; a taken name is refused.
    ASSERT_TRUE(clickTreeRow("branch:professors"));
    ASSERT_NE(awaitNamed("object-list-add"), nullptr);
    shoot("professors-empty");
    for (const std::string name : {"Ada Lovelace", "Alan Turing", "Grace Hopper"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("professor-dialog", {{"professor-name", name}}, "professor-confirm",
                       name == "Ada Lovelace" ? "professor-dialog" : "");
    }
    // The dialog stays open with the name typed and the reason under it; Cancel closes it.
    ASSERT_TRUE(clickNamed("object-list-add"));
    {
        Gtk::Window* dialog = await<Gtk::Window>(
            [&]() -> Gtk::Window* {
                for (Gtk::Window* shown : walkShownWindows()) {
                    if (shown->get_name() == "professor-dialog") return shown;
                }
                return nullptr;
            },
            "professor-dialog");
        ASSERT_NE(dialog, nullptr);
        pumpFor(200ms);
        auto* entry = ui_testing::findWidget<Gtk::Entry>(*dialog, "professor-name");
        ASSERT_NE(entry, nullptr);
        // Differs from the taken name in case and in the blanks around it, so the refusal shows
        // that both are ignored in the comparison. The message quotes the name without the blanks,
        // while the entry keeps it as typed.
        typeInto(*entry, " ada lovelace ");
        input.click(*ui_testing::findWidget<Gtk::Widget>(*dialog, "professor-confirm"));
        pumpFor(300ms);
        auto* error = ui_testing::findWidget<Gtk::Label>(*dialog, "professor-name-error");
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(dialog->get_mapped()) << "a taken name keeps the dialog open";
        EXPECT_TRUE(error->get_visible());
        EXPECT_EQ(error->get_text(),
                  "A professor named \u201Cada lovelace\u201D already exists. Names must be unique.");
        EXPECT_EQ(entry->get_text(), " ada lovelace ");
        EXPECT_TRUE(entry->has_focus());
        shootBoth("professors-duplicate-refused", dialog);
        input.click(*ui_testing::findWidget<Gtk::Widget>(*dialog, "professor-dialog-cancel"));
        ASSERT_TRUE(pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (shown->get_name() == "professor-dialog") return false;
            }
            return true;
        }));
        pumpFor(300ms);
    }

    // 4. Rooms through the Rooms list.
    ASSERT_TRUE(clickTreeRow("branch:rooms"));
    for (const std::string name : {"Lab", "Room 1", "Room 2"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("room-dialog", {{"room-name", name}}, "room-confirm", name == "Lab" ? "room-dialog" : "");
    }
    shoot("rooms");

    // 5. The course, its groups and its lectures.
    ASSERT_TRUE(clickTreeRow("branch:courses"));
    ASSERT_TRUE(clickNamed("object-list-add"));
    fillAndConfirm("course-dialog", {{"course-name", "Year 7"}}, "course-confirm", "course-dialog");
    // The branch is opened so that the new course has a row to be found by; treeKey reads only the
    // rows of the current frame.
    ASSERT_TRUE(openTreeRow("branch:courses"));
    const std::string course = treeKey("Year 7", "course:");
    ASSERT_FALSE(course.empty());
    ASSERT_TRUE(openTreeRow(course));
    // The key is course: and the id, and the branches below the course carry the same id:
    // course:12 leads to branch:groups:12 and branch:lectures:12.
    const std::string courseId = course.substr(course.find(':') + 1);
    ASSERT_TRUE(clickTreeRow("branch:groups:" + courseId));
    for (const std::string name : {"7A", "7B"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("student-group-dialog", {{"student-group-name", name}}, "student-group-confirm",
                       name == "7A" ? "group-dialog" : "");
    }
    // Ten lessons a week leave free periods: each group's edit dialog clears its "Full week".
    for (const std::string name : {"7A", "7B"}) {
        ASSERT_TRUE(clickRowEdit(name));
        Gtk::Window* dialog = awaitWindow("student-group-dialog");
        ASSERT_NE(dialog, nullptr);
        pumpFor(200ms);
        auto* complete = ui_testing::findWidget<Gtk::CheckButton>(*dialog, "student-group-complete");
        ASSERT_NE(complete, nullptr);
        // The click below toggles, so the box has to start ticked for it to end up cleared.
        EXPECT_TRUE(complete->get_active()) << name;
        input.click(*complete);
        pumpFor(150ms);
        EXPECT_FALSE(complete->get_active()) << name;
        if (name == "7A") shootBoth("group-full-week-cleared", dialog);
        auto* confirm = ui_testing::findWidget<Gtk::Widget>(*dialog, "student-group-confirm");
        ASSERT_NE(confirm, nullptr);
        input.click(*confirm);
        ASSERT_TRUE(windowGone("student-group-dialog")) << name;
        pumpFor(300ms);
    }
    shoot("groups");
    ASSERT_TRUE(clickTreeRow("branch:lectures:" + courseId));
    // count has to be the sum of the pieces in distribution, as in 4 for 1+1+2. Together the three
    // lectures fill 10 of the 30 periods in a week of five days with six each.
    struct WalkLecture {
        std::string name;
        int count;
        std::string distribution;
    };
    for (const WalkLecture& lecture :
         std::vector<WalkLecture>{{"Maths", 4, "1+1+2"}, {"Science", 3, "1+2"}, {"English", 3, "1+1+1"}}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        auto* name = awaitNamed<Gtk::Entry>("course-lecture-name");
        ASSERT_NE(name, nullptr);
        typeInto(*name, lecture.name);
        // Accepts the bare number or the number followed by a blank and more text. The blank keeps
        // 4 from matching an entry such as 40.
        ASSERT_TRUE(chooseInCombo("session-count-dropdown", [&](const std::string& text) {
            return text.rfind(std::to_string(lecture.count) + " ", 0) == 0 || text == std::to_string(lecture.count);
        }));
        // Blanks are dropped from the entry, so 1 + 1 + 2 and 1+1+2 both fit. The count is chosen
        // first, since the pieces have to add up to it.
        ASSERT_TRUE(chooseInCombo("distribution-choice", [&](const std::string& text) {
            std::string compact;
            for (const char c : text) {
                if (c != ' ') compact += c;
            }
            return compact == lecture.distribution;
        }));
        if (lecture.name == "Maths") shootBoth("course-lecture-dialog", shownDialog());
        ASSERT_TRUE(clickNamed("course-lecture-confirm"));
        ASSERT_TRUE(pumpUntil([&] { return findNamed("course-lecture-dialog") == nullptr; })) << lecture.name;
        pumpFor(300ms);
    }
    shootBoth("lectures");

    // 6. Each lecture's teacher for all its groups at once; the lab for Science.
    ASSERT_TRUE(openTreeRow("branch:lectures:" + courseId));
    for (const auto& [lecture, teacher] : std::vector<std::pair<std::string, std::string>>{
             {"Maths", "Ada Lovelace"}, {"Science", "Grace Hopper"}, {"English", "Alan Turing"}}) {
        const std::string key = treeKey(lecture, "courselecture:");
        ASSERT_FALSE(key.empty()) << lecture;
        ASSERT_TRUE(clickTreeRow(key));
        ASSERT_TRUE(clickTab("Professors"));
        ASSERT_TRUE(chooseInCombo("all-groups-professor", [&](const std::string& text) { return text == teacher; }));
        if (lecture == "Maths") shoot("all-groups-professor");
        ASSERT_TRUE(clickNamed("all-groups-assign"));
        pumpFor(300ms);
        // The school plans rooms (its setting is on from the start), so every lecture gets one.
        const std::string room = lecture == "Science" ? "Lab" : lecture == "Maths" ? "Room 1" : "Room 2";
        ASSERT_TRUE(clickTab("Rooms"));
        auto* roomLabel = awaitText<Gtk::Label>(room);
        ASSERT_NE(roomLabel, nullptr) << room;
        input.click(*roomLabel);
        pumpFor(200ms);
        ASSERT_TRUE(clickNamed("assign-room"));
        pumpFor(200ms);
        if (lecture == "Science") shoot("science-room");
    }

    // 7. Ada cannot teach on Friday: the day painted Impossible in her wishes.
    ASSERT_TRUE(openTreeRow("branch:professors"));
    ASSERT_TRUE(clickTreeRow(treeKey("Ada Lovelace", "professor:")));
    ASSERT_TRUE(clickTab("Wishes"));
    WishesPanelView* wishes = nullptr;
    // The grid is there before it has its size. Cell rectangles taken too early would be useless,
    // so the wait goes on until it is more than 100 pixels high.
    ASSERT_TRUE(pumpUntil([&] {
        walkEach(window, [&](Gtk::Widget& widget) {
            if (auto* view = dynamic_cast<WishesPanelView*>(&widget)) wishes = view;
        });
        return wishes != nullptr && wishes->grid() != nullptr && wishes->grid()->dayArea().get_allocated_height() > 100;
    }));
    pumpFor(300ms);
    {
        auto* grid = wishes->grid();
        // Counts up until cellRect has no answer, so the drag reaches the last slot whatever the
        // number of periods.
        int lastSlot = 0;
        while (grid->geometry().cellRect(4, lastSlot + 1)) ++lastSlot;
        const auto top = *grid->geometry().cellRect(4, 0);
        const auto bottom = *grid->geometry().cellRect(4, lastSlot);
        // A drag from the middle of the first cell down the column marks the whole day; the eight
        // steps end at the middle of the last cell when both have the same height.
        input.moveTo(grid->dayArea(), top.x + top.width / 2, top.y + top.height / 2);
        button(true);
        for (int step = 1; step <= 8; ++step) {
            input.moveTo(grid->dayArea(), top.x + top.width / 2,
                         top.y + top.height / 2 + (bottom.y - top.y) * step / 8.0);
        }
        button(false);
        // The click falls inside the marked cells and opens the menu, whose value is then given to
        // the selection. The reopened document is later checked for it on day 4.
        clickAt(grid->dayArea(), top.x + top.width / 2, top.y + top.height / 2);
        ASSERT_TRUE(pumpUntil([&] { return wishes->valueMenu() && wishes->valueMenu()->get_visible(); }));
        pumpFor(200ms);
        auto* impossible = ui_testing::findWidget(*wishes->valueMenu(), "wishes-value-2");
        ASSERT_NE(impossible, nullptr);
        input.click(*impossible);
        pumpFor(300ms);
        shootBoth("ada-wishes");
    }

    // 7. Alan's profile in the profile wizard: at most four sessions a day. The wizard's gaps
    // section takes at least one gap, so "no gaps" is not among what it offers.
    ASSERT_TRUE(clickTreeRow("branch:professors"));
    ASSERT_TRUE(clickTab("Profiles"));
    ProfileManagementView* profiles = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        walkEach(window, [&](Gtk::Widget& widget) {
            if (auto* view = dynamic_cast<ProfileManagementView*>(&widget)) profiles = view;
        });
        return profiles != nullptr && profiles->newButton() != nullptr && walkShown(*profiles->newButton());
    }));
    pumpFor(200ms);
    input.click(*profiles->newButton());
    // The wizard exists before its data is loaded, so three signs are needed: loading done, the
    // section's switch made, and the switch laid out.
    ASSERT_TRUE(pumpUntil([&] {
        auto* wizard = profiles->wizard();
        return wizard != nullptr && !wizard->model()->isLoading() && wizard->sectionSwitch(22) != nullptr &&
               walkShown(*wizard->sectionSwitch(22));
    }));
    pumpFor(300ms);
    {
        auto* wizard = profiles->wizard();
        typeInto(*wizard->nameField(), "Four a day");
        input.click(*wizard->sectionSwitch(22));
        // The field appears only after the section is switched on, and the wizard is asked for it
        // again in each turn.
        ASSERT_TRUE(pumpUntil([&] {
            auto* field = profiles->wizard()->inputField("Max. number of sessions (daily)");
            return field != nullptr && walkShown(*field);
        }));
        pumpFor(200ms);
        typeInto(*profiles->wizard()->inputField("Max. number of sessions (daily)"), "4");
        pumpFor(300ms);
        shootBoth("alan-profile-wizard");
        // No confirming button is pressed: leaving the wizard keeps the profile, which the check
        // of the school's list just below relies on.
        input.click(*profiles->backButton());
        ASSERT_TRUE(pumpUntil([&] { return profiles->newButton() != nullptr && profiles->wizard() == nullptr; }));
        pumpFor(200ms);
        const auto made = shell->gui().activeDataEnvironment()->school()->professorProfiles();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made.front()->getName(), "Four a day");
        EXPECT_EQ(std::static_pointer_cast<ProfessorProfile>(made.front())->maxDailySessions(), 4);
        shoot("profiles");
    }
    // The profile given to Alan in his edit dialog.
    ASSERT_TRUE(clickTab("Professors"));
    ASSERT_TRUE(clickRowEdit("Alan Turing"));
    ASSERT_NE(awaitWindow("professor-dialog"), nullptr);
    pumpFor(200ms);
    ASSERT_TRUE(chooseInCombo("professor-profile", [](const std::string& text) { return text == "Four a day"; }));
    shoot("alan-profile-chosen", shownDialog());
    ASSERT_TRUE(clickNamed("professor-confirm"));
    ASSERT_TRUE(windowGone("professor-dialog"));
    pumpFor(300ms);

    // 8. English of both groups taught together: one session of each joined into a multi-session.
    // The tree's "expand all" shows every group's lectures.
    input.click(tree()->expandAllButton());
    pumpFor(500ms);
    const auto english = treeKeys("English", "grouplecture:");
    ASSERT_EQ(english.size(), 2u);
    ASSERT_TRUE(clickTreeRow(english[0], true));
    ASSERT_TRUE(clickTreeRow(english[1], true));
    ASSERT_NE(awaitNamed("synchronisation-panel"), nullptr);
    pumpFor(300ms);
    // The id in the key is part of the names of the lecture's boxes. The first box of each lecture
    // is picked, which gives one session per group.
    for (const auto& key : english) {
        const std::string lectureId = key.substr(key.find(':') + 1);
        auto* box = await<Gtk::Widget>([&] { return findNamePrefix("sync-box-" + lectureId + "-"); }, key);
        ASSERT_NE(box, nullptr);
        input.click(*box);
        pumpFor(150ms);
    }
    shoot("synchronisation-picked");
    // Joined sessions run at the same time: both groups' English is Alan's, so the panel refuses.
    ASSERT_TRUE(clickNamed("sync-synchronize"));
    EXPECT_NE(awaitText<Gtk::Label>("Cannot synchronize: lectures share professor \"Alan Turing\". Synchronized "
                                    "lectures run at the same time, so they cannot share a professor."),
              nullptr);
    EXPECT_EQ(findNamePrefix("sync-chip-"), nullptr);
    shootBoth("synchronisation-refused");

    // 8. Maths and Science never on the same day. The tree folded first, so the lecture is in view.
    input.click(tree()->collapseAllButton());
    pumpFor(300ms);
    ASSERT_TRUE(openTreeRow("branch:courses"));
    ASSERT_TRUE(openTreeRow(course));
    ASSERT_TRUE(openTreeRow("branch:lectures:" + courseId));
    ASSERT_TRUE(clickTreeRow(treeKey("Maths", "courselecture:")));
    ASSERT_TRUE(clickTab("Relationships"));
    ASSERT_TRUE(chooseInCombo("relations-kind", [](const std::string& text) { return text == "Never Same Day"; }));
    ASSERT_TRUE(chooseInCombo("relations-target", [](const std::string& text) { return text == "Year 7 - Science"; }));
    shoot("relation-choosing");
    ASSERT_TRUE(clickNamed("relations-add"));
    ASSERT_NE(awaitNamed("relations-section-NeverSameDay"), nullptr);
    shoot("relation-added");

    input.click(tree()->collapseAllButton());
    pumpFor(300ms);

    // 9. The check runs over the school made by hand.
    ASSERT_TRUE(clickNamed("toolbar-check"));
    // The checklist problem stands until a check has run through, so its disappearance is taken as
    // the end of the check.
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& problem : shell->gui().activeDataEnvironment()->problems()) {
                if (problem.title() == "Validation Checklist Incomplete") return false;
            }
            return true;
        },
        30s));
    pumpFor(500ms);
    shootBoth("checked");
    // Every lecture has its teacher and room, the pauses are no lectures to complete, and the groups
    // do not fill their weeks: nothing in the way of the solver.
    for (const auto& problem : shell->gui().activeDataEnvironment()->problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }

    // 9. Solved; the summary counts every session placed.
    const auto document = shell->gui().activeDataEnvironment();
    // The button may be enabled a little later, and a click on an insensitive button would be lost
    // without a message.
    ASSERT_TRUE(pumpUntil([&] {
        auto* solve = findNamed<Gtk::Widget>("toolbar-solve");
        return solve != nullptr && solve->get_sensitive();
    })) << "Solve stays disabled";
    ASSERT_TRUE(clickNamed("toolbar-solve"));
    ASSERT_NE(awaitWindow("solver-progress-dialog"), nullptr);
    // Both conditions are needed: right after the click the solving may not have begun, and
    // isSolving alone would end the wait too early.
    ASSERT_TRUE(pumpUntil([&] { return !document->isSolving() && document->lastSolveStats().has_value(); }, 120s));
    pumpFor(500ms);
    const SolveStats stats = *document->lastSolveStats();
    // Guards the next line, which would also hold for 0 of 0.
    EXPECT_GT(stats.total, 0);
    EXPECT_EQ(stats.placed, stats.total);
    EXPECT_EQ(stats.collisions, 0);
    {
        auto* placedTile = findNamed("solver-placed");
        ASSERT_NE(placedTile, nullptr);
        // The tile has to show the figure that the model reports: a total of 16 reads 16/16
        // (100%). The search is limited to the tile, because the same text could stand elsewhere.
        const std::string all = std::to_string(stats.total);
        EXPECT_NE(find<Gtk::Label>(all + "/" + all + " (100%)", placedTile), nullptr) << "placed figure";
        auto* unplacedTile = findNamed("solver-unplaced");
        ASSERT_NE(unplacedTile, nullptr);
        EXPECT_NE(find<Gtk::Label>("0", unplacedTile), nullptr) << "unplaced figure";
    }
    shootBoth("solved", shownDialog());
    ASSERT_TRUE(clickNamed("solver-close"));
    ASSERT_TRUE(windowGone("solver-progress-dialog"));
    pumpFor(300ms);

    // Applied for the whole school.
    ASSERT_TRUE(clickNamed("toolbar-apply"));
    ASSERT_NE(awaitWindow("apply-scope-dialog"), nullptr);
    pumpFor(300ms);
    shoot("apply-scope", shownDialog());
    ASSERT_TRUE(clickNamed("apply-scope-fix"));
    ASSERT_TRUE(windowGone("apply-scope-dialog"));
    pumpFor(500ms);
    // Gathers the sessions anew on each call, so a later call sees the current state. Lunch and
    // Break are group lectures too and would add to the count of 16, which is 2 groups with 3 + 2
    // + 3 sessions.
    const auto teaching = [&] {
        std::vector<std::shared_ptr<Session>> sessions;
        for (const auto& lecture : document->school()->getGroupLectures()) {
            const auto owner = lecture->courseLecture();
            if (owner == nullptr || owner->getName() == "Lunch" || owner->getName() == "Break") continue;
            for (const auto& session : lecture->getSessions()) sessions.push_back(session);
        }
        return sessions;
    };
    ASSERT_EQ(teaching().size(), 16u);
    for (const auto& session : teaching()) EXPECT_TRUE(session->isScheduled()) << session->id;

    // On Ada's board, one of her sessions freed again and dragged to another free period.
    ASSERT_TRUE(openTreeRow("branch:professors"));
    ASSERT_TRUE(clickTreeRow(treeKey("Ada Lovelace", "professor:")));
    ASSERT_TRUE(clickTab("Timetable"));
    BoardWidget* board = nullptr;
    // The widget exists before it is laid out. A column width above 0 and at least one box show
    // that there is something with a place to click on.
    ASSERT_TRUE(pumpUntil([&] {
        walkEach(window, [&](Gtk::Widget& widget) {
            if (auto* found = dynamic_cast<BoardWidget*>(&widget)) board = found;
        });
        return board != nullptr && board->body() != nullptr && board->body()->scale().columnWidth > 0 &&
               !board->body()->boxes().empty();
    }));
    pumpFor(400ms);
    shootBoth("ada-board");
    {
        auto* body = board->body();
        // A single Maths lesson, so the drag has a whole free period to go to.
        const BoardBox* picked = nullptr;
        // Boxes without a session are skipped, and length 1 matches what walkFreePeriodFor checks,
        // a single slot.
        for (const auto& box : body->boxes()) {
            if (picked == nullptr && box.session && box.session->length() == 1) picked = &box;
        }
        ASSERT_NE(picked, nullptr);
        // Taken out of the box now, because picked points into the body's list, which the board
        // may rebuild after the change below.
        const auto moved = picked->session;
        const CellRect from = picked->rect;
        // Applying may have fixed the session, and it has to be free before it is dragged. One
        // that is free already needs no menu.
        if (moved->getStatus() != SessionStatus::free) {
            input.moveTo(*body, from.x + from.width / 2, from.y + from.height / 2);
            Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
            XTestFakeButtonEvent(display, 3, True, 0);
            XTestFakeButtonEvent(display, 3, False, 0);
            XFlush(display);
            ASSERT_TRUE(pumpUntil([&] { return board->contextMenu() && board->contextMenu()->get_mapped(); }));
            pumpFor(200ms);
            auto* unfix = ui_testing::findWidget(*board->contextMenu(), "board-menu-unfix");
            ASSERT_NE(unfix, nullptr);
            input.click(*unfix);
            ASSERT_TRUE(pumpUntil([&] { return moved->getStatus() == SessionStatus::free; }));
            pumpFor(300ms);
        }
        const auto target = walkFreePeriodFor(*document->school(), moved, board->model());
        ASSERT_TRUE(target.has_value()) << "no free period for the lesson";
        const auto cell = *body->cellRect(target->first, target->second);
        // The box is searched again by its session, since the release may have rebuilt the list
        // and moved the rectangle.
        const auto box = std::find_if(body->boxes().begin(), body->boxes().end(),
                                      [&](const BoardBox& b) { return b.session == moved; });
        ASSERT_NE(box, body->boxes().end());
        const CellRect start = box->rect;
        dragBy(*body, start.x + start.width / 2, start.y + start.height / 2,
               cell.x + cell.width / 2 - (start.x + start.width / 2),
               cell.y + cell.height / 2 - (start.y + start.height / 2), 14);
        ASSERT_TRUE(pumpUntil([&] { return moved->day == target->first && moved->hour == target->second; }, 5s))
            << "landed at " << moved->day << ", " << moved->hour << " instead of " << target->first << ", "
            << target->second;
        // Boxes are read afresh in each turn. The tolerance of 1 pixel down and 2 across allows
        // for rounding and a small margin.
        ASSERT_TRUE(pumpUntil([&] {
            const auto& boxes = body->boxes();
            return std::any_of(boxes.begin(), boxes.end(), [&](const BoardBox& b) {
                const auto where = body->cellRect(target->first, target->second);
                return b.session == moved && where && std::abs(b.rect.y - where->y) < 1 &&
                       std::abs(b.rect.x - where->x) < 2;
            });
        })) << "the box is not drawn where the lesson went";
        pumpFor(300ms);
        shootBoth("ada-board-dragged");
    }

    // 10. The exports into one folder: the PDF timetables of teachers and groups, the workbook, the web folder.
    const fs::path exports = home / "exports";
    fs::create_directories(exports);
    // Three exports share one folder, and the readers at the end tell them apart by .pdf, .xlsx
    // and the manifest.
    exportThroughTheDialog("pdf", {"studentGroups", "professors"}, exports, "export-pdf");
    exportThroughTheDialog("excel", {"studentGroups", "professors"}, exports, "export-excel");
    exportThroughTheDialog("html", {"studentGroups", "professors"}, exports, "export-web");

    // 10. Saved with Control+S under a name chosen in the desktop's save dialog.
    const fs::path saved = home / "riverside.mvx";
    input.focus(window);
    input.key(XK_s, true);
    auto* chooser = await<Gtk::FileChooserDialog>(
        [&]() -> Gtk::FileChooserDialog* {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(shown)) return dialog;
            }
            return nullptr;
        },
        "the save dialog");
    ASSERT_NE(chooser, nullptr);
    pumpFor(300ms);
    input.focus(*chooser);
    input.key(XK_l, true);
    input.key(XK_a, true);
    input.type(saved.string());
    input.key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(saved); }, 30s));
    // The file may exist before it is complete, so the loop is pumped a little longer after it
    // appears.
    pumpFor(500ms);
    shoot("saved");

    // Closed, and opened again from the welcome screen.
    ASSERT_TRUE(clickNamed("sub-window-close"));
    pumpFor(500ms);
    // A dialog left open here would stand between the walk and the welcome screen; the dump then
    // shows what it was.
    if (shownDialog() != nullptr) dumpAll();
    ASSERT_TRUE(clickNamed("welcome-open-file"));
    auto* opener = await<Gtk::FileChooserDialog>(
        [&]() -> Gtk::FileChooserDialog* {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(shown)) return dialog;
            }
            return nullptr;
        },
        "the open dialog");
    ASSERT_NE(opener, nullptr);
    pumpFor(300ms);
    input.focus(*opener);
    input.key(XK_l, true);
    input.key(XK_a, true);
    input.type(saved.string());
    input.key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return shell->gui().activeDataEnvironment() != nullptr && tree() != nullptr; }, 30s));
    pumpFor(500ms);
    const auto reopened = shell->gui().activeDataEnvironment();
    // Makes sure that the checks below read the loaded document and not the one that was built in
    // memory.
    ASSERT_NE(reopened, document);
    ASSERT_TRUE(clickNamed("toolbar-check"));
    // Here isValidating is asked as well, so the problems are read only after the check has
    // finished and not while it replaces them.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (reopened->isValidating()) return false;
            for (const auto& problem : reopened->problems()) {
                if (problem.title() == "Validation Checklist Incomplete") return false;
            }
            return true;
        },
        30s));
    pumpFor(500ms);
    shoot("reopened-checked");
    walkExpectTheSchool(*reopened->school());
    // The program's own check finds nothing wrong with the placed school.
    for (const auto& problem : reopened->problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }
    // And so does a check of the saved file that owes nothing to the program's model.
    walkCheckTheSavedFile(saved);

    // The exports read back by the programs a school would open them with.
    walkReadThePdfs(exports);
    // The scratch folders lie beside the exports, not inside them, so the readers meet only what
    // was exported.
    walkReadTheWorkbook(exports, home / "calc");
    walkReadTheWebFolder(exports, home / "browser");

    std::fprintf(
        stderr, "walk: %lld s\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));
}

}  // namespace
}  // namespace morvalen
