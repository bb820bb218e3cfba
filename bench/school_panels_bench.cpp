// The school's statistics tab and the itinerary on large inputs: one recount of a school of 20,000
// sessions with its page built again, and loading and sorting an itinerary of 500 lectures. The
// rules are timed without a display; with one, the real pages are timed as well. Prints the median
// of repeated runs in milliseconds against the frame budget of 16 ms.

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
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "ui/panels/panel_descriptor.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/itinerary_model.h"
#include "ui/panels/planning/itinerary_panel.h"
#include "ui/panels/planning/statistics_model.h"
#include "ui/panels/planning/statistics_panels.h"
#include "ui/panels/program_panels.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

// Read only by verdict(), which compares with a strict less-than: a figure of exactly 16.0 ms
// counts as over.
constexpr double frameBudgetMs = 16.0;

// One course of 200 groups, each with 10 lectures of 10 sessions (20,000 sessions), a third of
// them placed; lecture names are shuffled so sorting by name has work to do.
std::shared_ptr<School> makeStatisticsSchool() {
    Json body = Json::object();
    body["generateBreakSessions"] = false;
    body["generateLunchSessions"] = false;
    // Lies above 20,000, the highest session id handed out below, so a counter starting here
    // cannot repeat one of them.
    body["nextSessionId"] = 30000;
    // Borrowed from a newly created school, so the course can refer to an existing time collection
    // by its id. In this JSON an object's own id is a number, while a reference to another object
    // is a string.
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    Json course{{"id", 1}, {"name", "Year"}, {"courseLectures", Json::array()}, {"studentGroups", Json::array()}};
    course["timeCollectionID"] = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
    for (int lecture = 1; lecture <= 10; ++lecture) {
        course["courseLectures"].push_back(
            Json{{"id", lecture}, {"name", "Subject " + std::to_string(lecture)}, {"sessionsPerWeek", 10}});
    }
    // Sessions stand in one flat list for the whole school; a group lecture holds just their ids,
    // and each session names its group lecture in return. Both sides have to agree.
    Json sessions = Json::array();
    int sessionId = 1;
    for (int group = 0; group < 200; ++group) {
        Json groupJson{{"id", 1000 + group}, {"name", "G" + std::to_string(group)}, {"groupLectures", Json::array()}};
        for (int lecture = 1; lecture <= 10; ++lecture) {
            // Unique while there are at most 10 lectures a group: group 0 takes 10001 to 10010,
            // group 1 starts at 10011, and group 199 ends at 12000. An eleventh lecture would
            // collide with the next group's first.
            const int groupLectureId = 10000 + group * 10 + lecture;
            Json ids = Json::array();
            // sessionId is not reset between lectures or groups, so the ids run from 1 to 20,000
            // without a gap.
            for (int session = 0; session < 10; ++session, ++sessionId) {
                ids.push_back(std::to_string(sessionId));
                // Every third id gets a place, 6,666 in all; the other 13,334 carry -1 for both
                // day and hour. Session 9 lands on day 4, hour 1 (9 % 5 and 9 % 8), session 10
                // nowhere.
                const bool placed = sessionId % 3 == 0;
                sessions.push_back(Json{{"id", sessionId},
                                        {"day", placed ? sessionId % 5 : -1},
                                        {"hour", placed ? sessionId % 8 : -1},
                                        {"length", 1},
                                        {"status", 4},
                                        {"lectureID", std::to_string(groupLectureId)},
                                        {"type", "SimpleLectureSession"}});
            }
            // The multiplication scatters the names: id 10001 becomes "Lecture 1302", 10002
            // "Lecture 1209", 10003 "Lecture 1116". As 2003 is prime and larger than the 2,000
            // consecutive ids, no two lectures share a name.
            groupJson["groupLectures"].push_back(
                Json{{"id", groupLectureId},
                     {"name", "Lecture " + std::to_string((groupLectureId * 7919) % 2003)},
                     {"courseLectureID", std::to_string(lecture)},
                     {"sessionIDs", ids}});
        }
        // push_back copies the group, so its lectures must be complete by now; the same holds for
        // the course when it goes into the body.
        course["studentGroups"].push_back(groupJson);
    }
    body["courses"] = Json::array({course});
    body["sessions"] = sessions;
    return School::fromJson(body);
}

const char* verdict(double ms) {
    return ms < frameBudgetMs ? "within" : "OVER";
}

}  // namespace

int main(int argc, char** argv) {
    LogSink::setWriter([](std::string_view) {});
    // Declared before the environment that receives it, so it is destroyed later. Work queued on
    // it waits until runUntilIdle().
    ManualExecutor executor;
    const auto school = makeStatisticsSchool();
    auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
    std::printf("school of %zu sessions, %zu group lectures\n", school->sessions().size(),
                school->getGroupLectures().size());

    std::int64_t unplaced = 0;
    const double recount =
        bench::medianMilliseconds(30, [&] { unplaced = countSchoolStatistics(*school).unplacedSessions; });

    // The size is checked after each push, so the list stops at exactly 500 entries.
    std::vector<ItineraryModel::Entry> lectures;
    for (const auto& lecture : school->getGroupLectures()) {
        lectures.push_back(lecture);
        if (lectures.size() == 500) break;
    }
    ItineraryModel itinerary(environment, lectures);
    const double itineraryLoad = bench::medianMilliseconds(30, [&] { itinerary.load(); });
    // Each run loads again before it sorts, so this figure includes the load; its difference from
    // the previous figure is roughly the cost of the sort.
    const double itinerarySort = bench::medianMilliseconds(30, [&] {
        itinerary.load();
        itinerary.sortByName();
    });
    // Runs whatever the timed calls above left queued, outside their figures.
    executor.runUntilIdle();
    std::printf(
        "rules only: school statistics recount %.2f ms (%lld unplaced, %s budget); itinerary of 500 "
        "lectures: load %.2f ms (%s), load and sort by name %.2f ms (%s)\n",
        recount, static_cast<long long>(unplaced), verdict(recount), itineraryLoad, verdict(itineraryLoad),
        itinerarySort, verdict(itinerarySort));

    // Unlike gtk_init, this returns false without a display instead of ending the program, so the
    // rule figures still count as a successful run.
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("school panels widgets: no display, not measured\n");
        environment->dispose();
        return 0;
    }
    // GTK was started through its C function, so gtkmm's wrapper types have to be registered here,
    // before the first Gtk object is made.
    Gtk::Main::init_gtkmm_internals();
    registerProgramPanels(MV_ASSETS_DIR);
    // The program's colours and every sheet of its rules, as the application installs them.
    ThemeProvider theme;
    theme.apply(false);
    installProgramStyles(Gdk::Screen::get_default());
    // Pending work, then what the next frame would refresh (a page rebuilds once per frame).
    const auto pump = [&] {
        // Queued tasks go first because they may ask for a refresh. The refresh is then run by
        // hand, and the last loop handles the layout and drawing events it raised.
        executor.runUntilIdle();
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        FrameRefresh::runAllDue();
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    };
    {
        // The block destroys the window and both views before the cache and the environment are
        // torn down.
        Gtk::Window window;
        window.set_default_size(900, 700);
        auto statisticsPanel = PanelFactory::createPanel(PanelDescriptor("SchoolStatisticsPanel", "statistics", 4),
                                                         environment, {}, nullptr);
        PanelView statistics = PanelViews::build(statisticsPanel);
        if (!bench::shownAsTheProgramShowsIt(statistics, std::string("SchoolStatisticsPanel"))) std::exit(2);
        statistics.state->start();
        window.add(*statistics.widget);
        window.show_all();
        pump();
        // The school itself stays unchanged: the page is merely told that a session was updated,
        // and pump() carries out the refresh inside the measured time.
        const double rebuild = bench::medianMilliseconds(30, [&] {
            statistics.state->onDataChanged(DataChange(ChangeType::updated, "session"));
            pump();
        });
        // A Gtk::Window holds a single child, so this page must leave before the itinerary can be
        // added.
        statistics.state->dispose();
        window.remove();

        auto selected = std::make_shared<SelectedEntities>(lectures.begin(), lectures.end());
        auto itineraryPanel = PanelFactory::createPanel(PanelDescriptor("ItineraryPanel", "", 1), environment,
                                                        PanelEntity{nullptr, selected}, nullptr);
        PanelView shown = PanelViews::build(itineraryPanel);
        if (!bench::shownAsTheProgramShowsIt(shown, std::string("ItineraryPanel"))) std::exit(2);
        shown.state->start();
        window.add(*shown.widget);
        window.show_all();
        pump();
        // Nothing changed between these showings, which gives the baseline for the changed card
        // below.
        const double cards = bench::medianMilliseconds(10, [&] {
            shown.state->onPanelShowing();
            pump();
        });
        // Shown again after the first lecture's first session moved between Monday and Tuesday:
        // its card and place in the order change, and the cards between move up or down.
        const auto first = std::dynamic_pointer_cast<GroupLecture>(lectures.front());
        // Null when the first entry is not a group lecture or has no sessions.
        const auto moved = first && !first->getSessions().empty() ? first->getSessions().front() : nullptr;
        if (!moved) {
            std::printf("itinerary: the first lecture has no session to move, not measured\n");
            return 1;
        }
        int step = 0;
        const double changedCards = bench::medianMilliseconds(10, [&] {
            // step outlives the runs, so the day goes 1, 0, 1, 0 and from the second run on each
            // showing meets a real move.
            moved->setLocation(++step % 2, 1);
            shown.state->onPanelShowing();
            pump();
        });
        shown.state->dispose();
        window.remove();
        std::printf(
            "widgets: school statistics recount and rebuild %.2f ms (%s); itinerary of 500 cards "
            "shown again %.2f ms (%s), shown again after a card changed %.2f ms (%s)\n",
            rebuild, verdict(rebuild), cards, verdict(cards), changedCards, verdict(changedCards));
    }
    PanelFactory::clearCache();
    environment->dispose();
    // The figures are not passed on here: a page over budget is reported in the printed text
    // alone.
    return bench::programPanelsStatus("school_panels_bench");
}
