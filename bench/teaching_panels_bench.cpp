// The teacher and room panels on large schools: one move in the lecture teachers panel with 2,000
// teachers (both lists worked out again and the rows in view filled) and one rebuild of the room
// selector with 500 rooms. The rules are timed without a display; with one, the real widgets are
// timed as well. Prints the median of repeated runs in milliseconds.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/program_panels_check.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/program_panels.h"
#include "ui/panels/teaching/lecture_general_panel.h"
#include "ui/panels/teaching/room_selector.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

// 2,000 teachers, 500 rooms, one meeting, and one course whose group lecture inherits two rooms.
std::shared_ptr<School> makeSchool() {
    Json body = Json::object();
    body["generateBreakSessions"] = false;
    body["generateLunchSessions"] = false;
    body["professors"] = Json::array();
    for (int i = 1; i <= 2000; ++i) {
        // 7919 shares no factor with 2000, so the names are all different but in no sorted order:
        // teacher 1 is "Teacher 1919", teacher 2 "Teacher 1838". The largest product, 15,838,000,
        // fits an int.
        body["professors"].push_back(Json{{"id", i}, {"name", "Teacher " + std::to_string((i * 7919) % 2000)}});
    }
    body["rooms"] = Json::array();
    for (int i = 1; i <= 500; ++i) body["rooms"].push_back(Json{{"id", i}, {"name", "Room " + std::to_string(i)}});
    body["meetings"] = Json::array({Json{{"id", 1}, {"name", "Staff"}}});
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    body["courses"] = Json::parse(R"([{"id": 1, "name": "Year 1",
        "courseLectures": [{"id": 5, "name": "Maths", "sessionsPerWeek": 1, "roomIDs": ["1", "2"],
                            "groupLectureIDs": ["12"]}],
        "studentGroups": [{"id": 41, "name": "G", "groupLectures": [
            {"id": 12, "name": "Maths", "courseLectureID": "5"}]}]}])");
    // The time collections must already be in the body here, since the course refers to the first
    // one's id, written as text.
    body["courses"][0]["timeCollectionID"] = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
    return School::fromJson(body);
}

// What the selector's lists fill for the rows a window shows.
std::size_t rowsInView(ProfessorSelectorModel& selector) {
    // At most 20 rows a side are read, and fewer when the list is shorter, so the cost of filling
    // rows does not grow with the 2,000 teachers.
    std::size_t filled = 0;
    for (auto side : {ProfessorSelectorModel::Side::available, ProfessorSelectorModel::Side::assigned}) {
        for (std::size_t row = 0; row < std::min<std::size_t>(selector.size(side), 20); ++row) {
            filled += selector.row(side, row).name.size() > 0 ? 1 : 0;
        }
    }
    return filled;
}

}  // namespace

// Times the rules first, on states made with a null second argument, and prints that line before
// GTK is touched. The widget part then builds views from the same two panels, so it works on the
// same school and environment.
int main(int argc, char** argv) {
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    const auto school = makeSchool();
    auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
    std::shared_ptr<MVObject> meeting = school->meetings().front();
    const auto professors = school->professors();

    auto lecturePanel = std::make_shared<LectureGeneralPanel>(environment, meeting);
    LectureGeneralPanelState lectureState(lecturePanel, nullptr);
    const double move = bench::medianMilliseconds(40, [&](int run) {
        // Runs go in pairs on one teacher: run 0 assigns professors[0] and run 1 takes it away
        // again, up to professors[19]. The assigned list therefore stays at nearly the same length
        // throughout.
        const auto& professor = professors[static_cast<std::size_t>(run / 2)];
        if (run % 2 == 0) {
            lectureState.assignProfessor(professor);
        } else {
            lectureState.unassignProfessor(professor);
        }
        rowsInView(lectureState.selector());
    });

    // 12 is the id of the group lecture written in makeSchool(), the one with inherited rooms.
    auto roomPanel = std::make_shared<RoomSelector>(environment, school->findGroupLectureById(12));
    RoomSelectorState roomState(roomPanel, nullptr);
    // Nothing is selected or assigned between runs, so each one answers the same three questions
    // on the same state.
    const double rebuild = bench::medianMilliseconds(40, [&](int) {
        const auto available = roomState.availableRooms();
        const auto assigned = roomState.assignedRows();
        (void)roomState.canAssign();
        (void)available.size();
        (void)assigned.size();
    });
    std::printf(
        "teaching panels, rules only: one move among 2000 teachers %.2f ms, room selector rebuild with "
        "500 rooms %.2f ms\n",
        move, rebuild);

    // Unlike gtk_init(), this returns false without a display instead of ending the program, so
    // the rules' figures still count as a successful run.
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("teaching panels widgets: no display, not measured\n");
        environment->dispose();
        return 0;
    }
    // GTK was started through its C call, so gtkmm's own type registration has to be done here,
    // before the first C++ widget is made.
    Gtk::Main::init_gtkmm_internals();
    registerProgramPanels(MV_ASSETS_DIR);
    // The program's colours and every sheet of its rules, as the application installs them.
    ThemeProvider theme;
    theme.apply(false);
    installProgramStyles(Gdk::Screen::get_default());
    // Handles events until none is waiting. FALSE means it does not block for new ones, so a
    // measured run ends when the queue is empty.
    const auto pump = [] {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    };
    {
        Gtk::Window window;
        window.set_default_size(900, 700);
        PanelView lectureView = PanelViews::build(lecturePanel);
        if (!bench::shownAsTheProgramShowsIt(lectureView, std::string("LectureGeneralPanel"))) std::exit(2);
        // This is the view's own state, not the lectureState timed above; moves made through it
        // reach the widgets in the window.
        auto* state = dynamic_cast<LectureGeneralPanelState*>(lectureView.state.get());
        window.add(*lectureView.widget);
        window.show_all();
        pump();
        const double widgetMove = bench::medianMilliseconds(40, [&](int run) {
            // Teachers 100 to 119, none of those moved in the rules part.
            const auto& professor = professors[static_cast<std::size_t>(100 + run / 2)];
            if (run % 2 == 0) {
                state->assignProfessor(professor);
            } else {
                state->unassignProfessor(professor);
            }
            // Inside the timed part, so the work the move queued in GTK is counted with it.
            pump();
        });
        // A window holds one child, so the lecture view is taken out before the room view goes in.
        window.remove();

        PanelView roomView = PanelViews::build(roomPanel);
        if (!bench::shownAsTheProgramShowsIt(roomView, std::string("RoomSelector"))) std::exit(2);
        auto* rooms = dynamic_cast<RoomSelectorState*>(roomView.state.get());
        window.add(*roomView.widget);
        window.show_all();
        pump();
        // Read once before timing: the taps go round its first three rooms, so run 0 and run 3 tap
        // the same one.
        const auto available = rooms->availableRooms();
        const double widgetRebuild = bench::medianMilliseconds(40, [&](int run) {
            // Each tap selects or deselects a room: the view rebuilds both columns.
            rooms->tapAvailable(available[static_cast<std::size_t>(run % 3)]);
            // Moves the executor's virtual clock, not the real one, so delayed work falling within
            // that second can come due without waiting.
            executor.virtualClock().advance(std::chrono::seconds(1));
            pump();
        });
        std::printf(
            "teaching panels widgets: one move among 2000 teachers %.2f ms, room selector rebuild with 500 "
            "rooms %.2f ms\n",
            widgetMove, widgetRebuild);
        window.remove();
    }
    environment->dispose();
    // The exit status comes from the panel check; slow figures alone do not change it.
    return bench::programPanelsStatus("teaching_panels_bench");
}
