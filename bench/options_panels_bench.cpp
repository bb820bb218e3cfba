// The course pages of a course with 40 lectures and 12 groups (the options page with two time
// collections, a diversification topic and two diversification groups; the optional lectures
// page with every lecture optional) and the groupings page with 500 seminar names: what one
// rebuild reads from the school, and, given a display, one rebuild of the real page, drawn in one
// frame. The pages stay on the screen at a change and build again only what changed, so each is
// timed opened and after a click on it (what the user waits for after each click).
// Prints each figure (median of three rounds) beside its budget: 12 ms at rest for the course
// options and groupings pages, so they still hold a frame of 16 ms on a busy machine, and a frame
// for the optional lectures page.

#include <gtkmm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/program_panels_check.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "ui/panels/entities/course_optional_lectures_panel.h"
#include "ui/panels/entities/optional_lectures_model.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/options/course_options_model.h"
#include "ui/panels/options/options_panels.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/program_panels.h"
#include "ui/panels/school/seminars_cycles_model.h"
#include "ui/panels/school/seminars_cycles_panel.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

std::shared_ptr<Course> buildBenchCourse(School& school) {
    school.generateBreakSessions = false;
    school.generateLunchSessions = false;
    auto copy = TimeCollection::fromJson(school.getTimeCollection()->toJson());
    copy->id = 0;
    copy->setName("Short week");
    school.addTimeCollection(copy);
    for (int cycle = 0; cycle < 6; ++cycle) school.addCycle("Cycle " + std::to_string(cycle));
    auto course = school.addCourse(std::make_shared<Course>("Secondary 1"));
    for (int i = 0; i < 40; ++i) {
        auto lecture = std::make_shared<CourseSimpleLecture>("Lecture " + std::to_string(i));
        course->addLecture(lecture);
        lecture->setSessionsPerWeek(1);
        lecture->optional = true;
    }
    for (int i = 0; i < 12; ++i) course->addGroup(std::make_shared<StudentGroup>("Group " + std::to_string(i)));
    const auto topic = course->addDiversificationTopic("Arts");
    for (int i = 0; i < 2; ++i) {
        auto diversification = std::make_shared<StudentGroup>("DIVER " + std::to_string(i));
        diversification->kind = GroupKind::diversification;
        course->addGroup(diversification);
    }
    const auto normals = course->normalGroups();
    const auto diversifications = course->diversificationGroups();
    for (std::size_t i = 0; i < normals.size(); ++i) diversifications[i % 2]->feederGroupIds.push_back(normals[i]->id);
    const auto lectures = course->courseLectures();
    course->setLectureDiverRole(lectures.at(0), DiverRole::main, topic.id);
    course->setLectureDiverRole(lectures.at(1), DiverRole::substitute, topic.id);
    return course;
}

}  // namespace

int main(int argc, char** argv) {
    // The model's information lines would dominate the figures.
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    auto school = School::create("Bench school");
    const auto course = buildBenchCourse(*school);
    for (int i = 0; i < 500; ++i) school->addSeminar("Seminar " + std::to_string(i * 7919 % 1000));
    auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
    const S texts = S::of();

    CourseOptionsModel options(environment, course);
    OptionalLecturesModel optional(environment, course);
    SeminarsCyclesModel groupings(environment);
    std::size_t read = 0;
    const double optionsRead = bench::bestMilliseconds(20, [&] {
        read = options.cycleRow(texts).entries.size() + options.timeCollectionRow().dropdown.entries.size() +
               options.topicTiles(texts).size() + options.feederBlocks(texts).size();
    });
    const double optionalRead = bench::bestMilliseconds(20, [&] { read += optional.cards(texts).size(); });
    const double groupingsRead = bench::bestMilliseconds(20, [&] {
        read += groupings.names(SeminarsCyclesModel::Kind::seminar).size() +
                groupings.names(SeminarsCyclesModel::Kind::cycle).size();
    });
    std::printf(
        "options pages, 40 lectures x 12 groups, 500 seminars, rules only: course options %.2f ms, optional "
        "lectures %.2f ms, groupings %.2f ms (%zu items)\n",
        optionsRead, optionalRead, groupingsRead, read);

    if (!gtk_init_check(&argc, &argv)) {
        std::printf("options pages: no display, widgets not measured\n");
        environment->dispose();
        return 0;
    }
    Gtk::Main::init_gtkmm_internals();
    registerProgramPanels(MV_ASSETS_DIR);
    // The program's colours and every sheet of its rules, as the application puts them on the
    // screen at start: every widget of a page is styled against them.
    ThemeProvider theme;
    theme.apply(false);
    installProgramStyles(Gdk::Screen::get_default());
    Gtk::Window window;
    window.set_default_size(1000, 800);
    // A page sits inside a document window's content, where the program's rules for what lies
    // there apply to each of its widgets.
    Gtk::Box content(Gtk::ORIENTATION_VERTICAL, 0);
    content.set_name("document-window-content");
    window.add(content);
    content.show();
    window.show();
    // Pending events, then what the next frame would refresh (a page rebuilds once per frame).
    const auto pump = [] {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        FrameRefresh::runAllDue();
    };
    // The widgets a page holds once it is on the screen (what one rebuild made).
    std::size_t widgets = 0;
    std::function<std::size_t(Gtk::Widget&)> countWidgets = [&](Gtk::Widget& widget) {
        std::size_t count = 1;
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) count += countWidgets(*child);
        }
        return count;
    };
    // The frames drawn so far of the page being timed: each figure counts exactly one frame.
    int frames = 0;
    const auto countFrames = [&](Gtk::Widget& widget) {
        widget.signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>&) {
                ++frames;
                return false;
            },
            false);
    };
    const auto drawnOnce = [&](int before) {
        if (frames == before + 1) return;
        std::printf("options pages: a rebuild drew %d frames, not one\n", frames - before);
        std::exit(3);
    };
    // The window paints only when asked: left to the frame clock, a rebuild quicker than the
    // clock's pace would draw no frame, and a slower one would draw one before the layout settled.
    gdk_window_freeze_updates(window.get_window()->gobj());
    // Laid out now rather than at the next frame; the second pass places what the first one built
    // (a lazy column builds its rows once it knows its size). Then the window draws its frame
    // once, as on the screen: what the user waits for.
    const auto layOutAndDraw = [&] {
        pump();
        window.check_resize();
        window.check_resize();
        pump();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1000, 800);
        auto context = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), context->cobj());
    };
    // Each figure is the median of three rounds, each round the median of its rebuilds; the
    // thread's processor time beside it: on a machine busy with other work the wall-clock figure
    // also counts the time the rebuild waited for a processor.
    struct PageFigures {
        bench::RoundedFigure wall;
        bench::RoundedFigure processor;
        std::size_t widgets = 0;
    };
    const auto timeRounds = [&](const std::function<void()>& rebuild) {
        PageFigures page;
        std::vector<double> processorRounds;
        page.wall = bench::medianOfRounds(3, [&](int) {
            std::vector<double> processor;
            const double wall = bench::medianMilliseconds(7, [&] {
                const double started = bench::threadProcessorMs();
                rebuild();
                processor.push_back(bench::threadProcessorMs() - started);
            });
            std::sort(processor.begin(), processor.end());
            processorRounds.push_back(processor[processor.size() / 2]);
            return wall;
        });
        page.processor = bench::medianOfRounds(3, [&](int round) { return processorRounds[round]; });
        page.widgets = widgets;
        return page;
    };
    // The page built, shown, laid out and drawn, then taken off the window again: opening it, and
    // what every change costs on a page that builds itself again at each change.
    const auto timePage = [&](const std::shared_ptr<BasePanel>& panel) {
        return timeRounds([&] {
            const int before = frames;
            PanelView view = PanelViews::build(panel);
            if (!bench::shownAsTheProgramShowsIt(view, panel->panelClass())) std::exit(2);
            countFrames(*view.widget);
            content.pack_start(*view.widget, Gtk::PACK_EXPAND_WIDGET);
            view.widget->show();
            layOutAndDraw();
            drawnOnce(before);
            widgets = countWidgets(*view.widget);
            content.remove(*view.widget);
        });
    };
    const PageFigures optionsPage = timePage(std::make_shared<CourseOptionsPanel>(environment, course));
    // A click on the page on the screen: the change stored, the page brought up to date and its
    // frame drawn.
    const auto timeClicks = [&]<typename Model>(const std::shared_ptr<BasePanel>& panel,
                                                const std::function<void(Model&)>& click) {
        PanelView view = PanelViews::build(panel);
        if (!bench::shownAsTheProgramShowsIt(view, panel->panelClass())) std::exit(2);
        auto* state = dynamic_cast<FlowPanelState<Model>*>(view.state.get());
        if (state == nullptr) std::exit(2);
        view.state->start();
        countFrames(*view.widget);
        content.pack_start(*view.widget, Gtk::PACK_EXPAND_WIDGET);
        view.widget->show();
        layOutAndDraw();
        const PageFigures figures = timeRounds([&] {
            const int before = frames;
            click(*state->model());
            executor.runUntilIdle();
            layOutAndDraw();
            drawnOnce(before);
            widgets = countWidgets(*view.widget);
        });
        content.remove(*view.widget);
        view.state->dispose();
        return figures;
    };
    // A feeder chip of the first diversification group, on and off.
    const auto diversification = course->diversificationGroups().front();
    const auto feeder = course->normalGroups().front();
    bool fed = true;
    const PageFigures optionsClick = timeClicks.operator()<CourseOptionsModel>(
        std::make_shared<CourseOptionsPanel>(environment, course), [&](CourseOptionsModel& model) {
            fed = !fed;
            model.toggleFeeder(diversification->id, feeder->id, fed);
        });
    const PageFigures optionalPage = timePage(std::make_shared<CourseOptionalLecturesPanel>(environment, course));
    // A group chip of the first lecture, off and on.
    const auto firstLecture = course->courseLectures().front();
    bool performs = true;
    const PageFigures optionalClick = timeClicks.operator()<OptionalLecturesModel>(
        std::make_shared<CourseOptionalLecturesPanel>(environment, course), [&](OptionalLecturesModel& model) {
            performs = !performs;
            model.setGroupPerforms(firstLecture->id, feeder->id, performs);
        });
    const PageFigures groupingsPage = timePage(std::make_shared<SeminarsCyclesPanel>(environment));
    // The delete button of the first seminar: the page loses one name a click.
    const PageFigures groupingsClick = timeClicks.operator()<SeminarsCyclesModel>(
        std::make_shared<SeminarsCyclesPanel>(environment), [&](SeminarsCyclesModel& model) {
            model.remove(SeminarsCyclesModel::Kind::seminar, model.names(SeminarsCyclesModel::Kind::seminar).front());
        });
    std::printf("options pages with widgets (built, laid out and drawn in one frame), median of 3 rounds of 7:\n");
    const auto line = [](const char* what, const PageFigures& page, double budget, const char* note) {
        std::printf("  %-30s %s, processor %.2f ms, %zu widgets\n", what,
                    bench::besideBudget(page.wall, budget, note).c_str(), page.processor.median, page.widgets);
    };
    // Each page stays on the screen at a click and builds again only what changed. At rest the
    // course options and groupings pages leave room for a busy machine.
    line("course options, opened", optionsPage, 12, "at rest");
    line("course options, feeder click", optionsClick, 12, "at rest");
    line("optional lectures, opened", optionalPage, 16, "");
    line("optional lectures, chip click", optionalClick, 16, "");
    line("groupings, opened", groupingsPage, 12, "at rest");
    line("groupings, delete click", groupingsClick, 12, "at rest");
    environment->dispose();
    return bench::programPanelsStatus("options_panels_bench");
}
