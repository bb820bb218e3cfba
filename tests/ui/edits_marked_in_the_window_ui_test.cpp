// Edits made in the real window with the display's own pointer and keys (XTest) mark the document
// changed: the title gains its "*", closing asks "Unsaved Changes", and "Save" there writes the
// edit into the file. A meeting's teacher, a group's tutor and a lecture taken out of a
// synchronisation of three, on the demo school opened as a file.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/signed_out_startup_services.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "runner/runner_plugins.h"
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"
#include "ui/app_shell.h"
#include "ui/panels/sync/synchronisation_model.h"
#include "ui/panels/tree_selection_message.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/shell_window_support.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/professor_selector_widget.h"
#include "ui/widgets/school_tree_view.h"

// Last: it pulls in Xlib, whose macros are taken back below for the files built after this one.
#include "ui/xtest_input.h"
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::forEachMappedWidget;
using ui_testing::HidingWindowManager;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::SignedInServices;
using ui_testing::XTestInput;

// Parses the file from disk, so the checks see what Save wrote and not the objects in memory.
// Malformed JSON throws and fails the test.
nlohmann::ordered_json markedReadFile(const fs::path& path) {
    return nlohmann::ordered_json::parse(document_testing::readAll(path.string()));
}

// Runs the real shell in a real window for each test, on a private copy of the demo school. Tests
// call openTheDemo first, since it fills document, which teacher and the test bodies read. The
// helpers then send pointer and key events through the X server and pump the main loop, because
// GTK handles nothing while the test body is running.
struct EditsMarkedInTheWindow : ::testing::Test {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the folder, so the constructor empties it and the destructor removes it.
    fs::path home = fs::temp_directory_path() / ("mv-marked-" + std::to_string(::getpid()));
    fs::path file = home / "demo.mvx";
    // The document's folder is not the temporary one: Save writes it in place instead of asking
    // for a name.
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    Gtk::Window window;
    Gtk::EventBox container;
    // The shell is built with references to the window manager and the screens, so both must
    // outlive it.
    std::unique_ptr<HidingWindowManager> windowManager;
    std::unique_ptr<runner::GdkScreenRetriever> screens;
    std::unique_ptr<AppShell> shell;
    XTestInput input;
    std::shared_ptr<DataEnvironment> document;
    // Set by the window's hide signal; closeAndSave waits for it as the sign that the close went
    // through.
    bool hidden = false;

    EditsMarkedInTheWindow() {
        fs::remove_all(home);
        fs::create_directories(home / "tmp");
        // Works on a copy, because the tests save over the file and the demo school in the source
        // tree must stay as it is.
        fs::copy_file(fs::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx", file);
        window.set_title("morvalen_timetable");
        window.set_default_size(1280, 720);
        window.move(0, 0);
        container.show();
        window.add(container);
        // Realizing creates the native window without showing it, so it exists before the window
        // manager and the screen retriever are built on it.
        gtk_widget_realize(GTK_WIDGET(window.gobj()));
        windowManager = std::make_unique<HidingWindowManager>(window);
        screens = std::make_unique<runner::GdkScreenRetriever>(window.gobj());
        AppShellOptions options;
        options.assetsDirectory = std::string(MV_SOURCE_DIR) + "/assets";
        // Preferences are kept in the test's own folder, so a run neither reads nor changes those
        // of the user.
        options.openStore = [this] { return std::make_shared<JsonFileStore>((home / "preferences.json").string()); };
        options.services = std::make_unique<SignedInServices>();
        shell = std::make_unique<AppShell>(window, container, *windowManager, *screens, std::move(options));
        window.signal_hide().connect([this] { hidden = true; });
    }
    ~EditsMarkedInTheWindow() override {
        // The document and the shell are released before the folder that holds their files is
        // deleted.
        document.reset();
        shell.reset();
        fs::remove_all(home);
    }

    template <typename T>
    T await(Task<T> task) {
        // Lets a plain test body wait for a task: the callback stores the outcome while the main
        // loop is pumped. The callback captures outcome by reference, so this frame must stay
        // alive until the task has finished.
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 30s));
        // A task without a result has nothing to hand back, so this branch is compiled for other
        // types alone.
        if constexpr (!std::is_void_v<T>) {
            return outcome->value();
        }
    }
    // The program started to its main screen with the demo school open in one maximised window.
    void openTheDemo() {
        // The helpers that use ASSERT macros return void, as those macros leave the function with
        // a plain return. The shell has to reach its root stage before a file is opened.
        shell->start();
        ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root"; }, 30s));
        auto& gui = shell->gui();
        document = await(gui.openFile(file.string()));
        ASSERT_NE(document, nullptr);
        await(gui.createDocumentWindow(document, WindowType::document, true));
        ASSERT_TRUE(pumpUntil([&] { return tree() != nullptr && tree()->get_mapped(); }, 20s));
        pumpFor(300ms);
        // The window gets the focus before the first click, so that the events that follow reach
        // it.
        input.focus(window);
        // Expands the tree so that nested rows, such as groups and lectures, can be found by key
        // in clickRow.
        input.click(tree()->expandAllButton());
        settle();
    }
    std::string title() const { return window.get_title(); }
    SchoolTreeView* tree() {
        // Searches afresh on each call instead of keeping a pointer, as the tree may not be there
        // yet or may be replaced. Returns null when no tree is mapped, which openTheDemo uses as
        // its waiting condition.
        SchoolTreeView* found = nullptr;
        forEachMappedWidget(window, [&](Gtk::Widget& widget) {
            if (found == nullptr) found = dynamic_cast<SchoolTreeView*>(&widget);
        });
        return found;
    }
    void settle() {
        // With no tree there is nothing to wait for, so the condition holds at once. The short
        // pump afterwards leaves time for the drawing itself.
        pumpUntil([&] { return tree() == nullptr || !tree()->model().redrawDue(); });
        pumpFor(100ms);
    }
    // Scrolls the tree's row into view and clicks it, off its chevron; with Control when asked.
    void clickRow(const std::string& key, bool control = false) {
        auto* view = tree();
        ASSERT_NE(view, nullptr);
        settle();
        // Brings the frame up to date first; otherwise the index below could come from rows laid
        // out before the last change.
        view->refreshNow();
        const int index = view->frame().indexOf(key);
        ASSERT_GE(index, 0) << key;
        auto adjustment = view->scroller().get_vadjustment();
        // Leaves 80 pixels above the row where there is room. For index 0 the sum gives -80, which
        // is raised to 0.
        adjustment->set_value(std::max(0.0, index * double(SchoolTreeView::rowHeight) - 80));
        settle();
        // Asked for after the scroll has settled, because scrolling moves the row. An empty
        // rectangle means there is nothing to click.
        const auto where = view->rowRectangle(key);
        ASSERT_GT(where.get_height(), 0) << key;
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const KeyCode controlKey = XKeysymToKeycode(display, XK_Control_L);
        // Control goes down before the button and comes up after it. The X server keeps the key
        // state, so a key left down would turn later clicks into Control clicks.
        if (control) XTestFakeKeyEvent(display, controlKey, True, 0);
        input.moveTo(view->rowsArea(), where.get_x() + where.get_width() * 0.6,
                     where.get_y() + where.get_height() / 2.0);
        // Press and release are sent as separate events. Xlib buffers requests, so each is
        // flushed, and the pump lets GTK handle it before the next one.
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down ? True : False, 0);
            XFlush(display);
            pumpFor(60ms);
        }
        if (control) XTestFakeKeyEvent(display, controlKey, False, 0);
        XFlush(display);
        pumpFor(400ms);
        settle();
    }
    // A click on the shown tab whose label reads text.
    void clickTab(const std::string& text) {
        Gtk::Widget* label = nullptr;
        // Looks the label up again on each round, because the tabs may appear some time after the
        // row is selected.
        pumpUntil([&] {
            label = ui_testing::shownTabLabel(window, text);
            return label != nullptr;
        });
        ASSERT_NE(label, nullptr) << "no tab " << text;
        input.click(*label);
        pumpFor(400ms);
    }
    // The shown widget of type W named name (any name when empty).
    template <typename W>
    W* shown(const std::string& name = "") {
        W* found = nullptr;
        forEachMappedWidget(window, [&](Gtk::Widget& widget) {
            auto* typed = dynamic_cast<W*>(&widget);
            // A widget GTK has not laid out yet is one pixel wide, so the width test skips it. The
            // first match wins, and the cast accepts subclasses of W too.
            if (found == nullptr && typed != nullptr && widget.get_allocated_width() > 1 &&
                (name.empty() || widget.get_name() == name)) {
                found = typed;
            }
        });
        return found;
    }
    // Double-clicks the teacher's row in the available list of the shown selector.
    void doubleClickAvailable(const std::string& name) {
        ProfessorSelectorWidget* selector = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (selector = shown<ProfessorSelectorWidget>()) != nullptr; }));
        using Side = ProfessorSelectorModel::Side;
        const auto& list = selector->model().list(Side::available);
        // The position in the model's list serves as the row number in the list widget below, so
        // the two must keep the same order.
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& professor) { return professor->getName() == name; });
        ASSERT_NE(found, list.end()) << name;
        const auto index = static_cast<std::size_t>(found - list.begin());
        selector->list(Side::available).scrollTo(index);
        // The row widget may be missing until the list has scrolled to it, so the click waits for
        // it to exist.
        ASSERT_TRUE(pumpUntil([&] { return selector->list(Side::available).rowWidget(index) != nullptr; }));
        pumpFor(100ms);
        Gtk::Widget& row = *selector->list(Side::available).rowWidget(index);
        input.moveTo(row, row.get_allocated_width() / 2.0, row.get_allocated_height() / 2.0);
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        // Press, release, press, release with 30 ms after each puts the second press about 60 ms
        // after the first, well within GTK's default double-click time of 400 ms.
        for (const bool down : {true, false, true, false}) {
            XTestFakeButtonEvent(display, 1, down ? True : False, 0);
            XFlush(display);
            pumpFor(30ms);
        }
        pumpFor(300ms);
    }
    // A real click on the synchronisation panel's box of that lecture and session, scrolled into view.
    void pressBox(std::int64_t lectureId, std::int64_t sessionId) {
        // Boxes are found by widget name: lecture 12 and session 34 give sync-box-12-34. For a
        // joined session the second number is the id of the multi-session.
        const std::string name = "sync-box-" + std::to_string(lectureId) + "-" + std::to_string(sessionId);
        Gtk::Widget* box = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (box = shown<Gtk::DrawingArea>(name)) != nullptr; }, 10s)) << name;
        // Goes through all the ancestors, as the box may sit in nested scrollers and each of them
        // has to bring it into view.
        for (Gtk::Widget* up = box->get_parent(); up != nullptr; up = up->get_parent()) {
            auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
            if (scroller == nullptr || scroller->get_child() == nullptr) continue;
            int x = 0, y = 0;
            box->translate_coordinates(*scroller->get_child(), 0, 0, x, y);
            const auto horizontal = scroller->get_hadjustment();
            const auto vertical = scroller->get_vadjustment();
            // Keeps a margin of 20 pixels before the box: an x of 150 scrolls to 130, and an x of
            // 5 stays at 0.
            horizontal->set_value(std::max(0.0, x - 20.0));
            vertical->set_value(std::max(0.0, y - 20.0));
        }
        pumpFor(150ms);
        input.moveTo(*box, 20, 20);
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down ? True : False, 0);
            XFlush(display);
            pumpFor(80ms);
        }
        pumpFor(150ms);
    }
    // What the window manager's close button sends.
    void requestClose() {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // gdk_event_free drops a reference to the event's window, so the event must own one.
        // Without the extra reference the window would lose one that belongs to GTK.
        event->any.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    // Closing asks "Unsaved Changes"; its "Save" is clicked.
    void closeAndSave(const std::string& shot) {
        requestClose();
        Gtk::Dialog* dialog = nullptr;
        // The prompt opens from the main loop after the close request, so its dialog is awaited
        // until it is mapped.
        ASSERT_TRUE(pumpUntil([&] {
            dialog = dynamic_cast<Gtk::Dialog*>(GtkScreenContext::openDialog());
            return dialog != nullptr && dialog->get_mapped();
        }));
        pumpFor(300ms);
        bool asks = false;
        forEachMappedWidget(*dialog, [&](Gtk::Widget& widget) {
            auto* label = dynamic_cast<Gtk::Label*>(&widget);
            // Compares the whole label text, and one matching label anywhere in the dialog is
            // enough.
            asks = asks || (label != nullptr && label->get_text() == "Unsaved Changes");
        });
        EXPECT_TRUE(asks) << "the close prompt is not \"Unsaved Changes\"";
        ui_testing::screenshot(*dialog, shot);
        Gtk::Button* save = nullptr;
        forEachMappedWidget(*dialog, [&](Gtk::Widget& widget) {
            auto* button = dynamic_cast<Gtk::Button*>(&widget);
            if (save == nullptr && button != nullptr && button->get_label() == "Save") save = button;
        });
        ASSERT_NE(save, nullptr);
        // The dialog is a window of its own, so it takes the focus before its button is clicked.
        input.focus(*dialog);
        input.click(*save);
        // The window hides once the close goes through, so callers can read the file right after
        // this.
        EXPECT_TRUE(pumpUntil([&] { return hidden; }, 20s)) << "the window stays after Save";
    }
    std::shared_ptr<Professor> teacher(const std::string& name) const {
        // Returns the first professor of that name, or null, which callers assert against. The
        // document must be open.
        for (const auto& professor : document->school()->professors()) {
            if (professor->getName() == name) return professor;
        }
        return nullptr;
    }
    static std::string key(const std::string& kind, const MVObject& object) {
        // Builds the tree's row key, such as meeting:17 for the meeting with id 17.
        return kind + ":" + std::to_string(object.id);
    }
};

TEST_F(EditsMarkedInTheWindow, AMeetingsTeacherAndAGroupsTutorAreKeptByTheClosePrompt) {
    openTheDemo();
    EXPECT_EQ(title(), "Morvalen Timetable - demo.mvx") << "a fresh open reads changed";
    const auto school = document->school();
    std::shared_ptr<Meeting> meeting;
    for (const auto& each : school->meetings()) {
        if (each->getName() == "Staff Meeting") meeting = each;
    }
    ASSERT_NE(meeting, nullptr);
    const auto anna = teacher("Anna Schmidt");
    ASSERT_NE(anna, nullptr);
    const auto before = meeting->professorIDs();
    // The teacher must not be in the meeting yet, or finding the id after the double-click would
    // prove nothing.
    ASSERT_EQ(std::count(before.begin(), before.end(), std::to_string(anna->id)), 0);

    clickRow(key("meeting", *meeting));
    clickTab("Professors");
    // Checked before the edit, so that the mark seen later comes from the double-click and not
    // from selecting the row.
    EXPECT_FALSE(document->hasUnsavedChanges()) << "selecting and opening a tab reads as an edit";
    doubleClickAvailable("Anna Schmidt");
    const auto ids = meeting->professorIDs();
    ASSERT_NE(std::find(ids.begin(), ids.end(), std::to_string(anna->id)), ids.end());
    EXPECT_EQ(title(), "Morvalen Timetable - * demo.mvx");
    ui_testing::screenshot(window, "marked_meeting_teacher");

    std::shared_ptr<StudentGroup> group;
    for (const auto& course : school->courses()) {
        if (course->getName() != "Secondary 1") continue;
        for (const auto& each : course->studentGroups()) {
            if (each->getName() == "A") group = each;
        }
    }
    ASSERT_NE(group, nullptr);
    // The group must start without a tutor, so that choosing one is a real change.
    ASSERT_EQ(group->getTutor(), nullptr);
    const auto giulia = teacher("Giulia Bianchi");
    ASSERT_NE(giulia, nullptr);
    // Saved first, so the tutor alone must mark the document again.
    await(document->saveToFile());
    EXPECT_EQ(title(), "Morvalen Timetable - demo.mvx") << "saving leaves the *";
    clickRow(key("group", *group));
    // Visits another tab and comes back, to show that merely building these pages leaves the title
    // unmarked. General is the page whose selector sets the tutor.
    clickTab("Statistics");
    clickTab("General");
    EXPECT_EQ(title(), "Morvalen Timetable - demo.mvx") << "the group's board, statistics or tutors read as an edit";
    // The same helper now changes the tutor, because it takes whichever selector is mapped at the
    // moment.
    doubleClickAvailable("Giulia Bianchi");
    ASSERT_EQ(group->getTutor(), giulia);
    EXPECT_EQ(title(), "Morvalen Timetable - * demo.mvx");
    ui_testing::screenshot(window, "marked_group_tutor");

    closeAndSave("marked_close_prompt_tutor");
    // The teacher was already written by the earlier save and the tutor by the prompt's Save, so
    // finding both shows that the second write kept the first edit.
    const auto saved = markedReadFile(file)["school"];
    bool tutorSaved = false;
    bool teacherSaved = false;
    for (const auto& course : saved["courses"]) {
        for (const auto& each : course["studentGroups"]) {
            // An object's own id is compared as a number, while references to other objects are
            // stored as strings. A missing tutor key gives null, which compares unequal instead of
            // throwing.
            if (each["id"] == group->id)
                tutorSaved = each.value("tutorProfessorID", nlohmann::ordered_json()) == std::to_string(giulia->id);
        }
    }
    for (const auto& each : saved["meetings"]) {
        if (each["id"] != meeting->id) continue;
        for (const auto& id : each["professorIDs"]) teacherSaved = teacherSaved || id == std::to_string(anna->id);
    }
    EXPECT_TRUE(tutorSaved);
    EXPECT_TRUE(teacherSaved);
}

TEST_F(EditsMarkedInTheWindow, ALectureTakenOutOfASynchronisationOfThreeIsKeptByTheClosePrompt) {
    openTheDemo();
    EXPECT_EQ(title(), "Morvalen Timetable - demo.mvx");
    const auto school = document->school();
    // Three lectures of three courses on one week grid, joined and saved beforehand.
    struct Pick {
        std::shared_ptr<GroupLecture> lecture;
        std::shared_ptr<Session> session;
    };
    // Each pick pairs a lecture with the session of it that is joined. The order follows the
    // course names, and the first pick is the one taken out later.
    std::vector<Pick> picks;
    for (const std::string courseName : {"Secondary 1", "Secondary 2", "Secondary 3"}) {
        for (const auto& course : school->courses()) {
            if (course->getName() != courseName) continue;
            const auto group = course->studentGroups().front();
            for (const auto& lecture : group->lectures()) {
                const auto parent = lecture->courseLecture();
                // Skips lectures without a course lecture and those that are optional, inactive or
                // not lective.
                if (!parent || parent->optional || !lecture->active() || !lecture->isLective()) continue;
                std::shared_ptr<Session> movable;
                for (const auto& session : lecture->getSessions()) {
                    // Takes the lecture's first session that has length 1 and is not locked.
                    if (!movable && session->length() == 1 && session->getStatus() != SessionStatus::locked)
                        movable = session;
                }
                if (!movable) continue;
                // Allows one lecture per group. Groups are visited one after another, so comparing
                // with the last pick is enough.
                if (picks.size() < 3 && (picks.empty() || picks.back().lecture->studentGroup() != group)) {
                    picks.push_back({lecture, movable});
                }
            }
        }
    }
    ASSERT_EQ(picks.size(), 3u);
    auto lectures = std::make_shared<SelectedEntities>();
    for (const auto& pick : picks) lectures->push_back(pick.lecture);
    // Joins the lectures through the model directly, since the window is needed only for taking
    // one out. They are loaded before the taps, which choose one session for each lecture.
    SynchronisationModel joining(document, lectures);
    joining.loadLectures();
    for (const auto& pick : picks) joining.onSessionTap(*pick.lecture, *pick.session);
    ASSERT_TRUE(joining.canSync());
    joining.synchronize();
    // Held to the end of the test, because its id names the joined box and its child count shows
    // when the lecture has left.
    const auto multi = picks.front().session->getMultiSession();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->getNumChildSessions(), 3u);
    // Saving the joined state clears the mark, so a mark seen later belongs to the
    // desynchronisation.
    await(document->saveToFile());
    ASSERT_EQ(title(), "Morvalen Timetable - demo.mvx");
    input.click(tree()->expandAllButton());
    settle();

    // Two of the three, picked in the tree with Control: the synchronisation panel shows all three.
    const auto first = picks.front().lecture;
    clickRow(key("grouplecture", *first), true);
    clickRow(key("grouplecture", *picks[1].lecture), true);
    Gtk::Button* desynchronize = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (desynchronize = shown<Gtk::Button>("sync-desynchronize")) != nullptr; }, 10s));
    // The joined box of the first lecture picks every row; another lesson of each partner takes
    // the partners' rows back, so only the first lecture leaves.
    pressBox(first->id, multi->id);
    // Starts at 1, so the first lecture keeps its joined box picked while each partner is moved to
    // a lesson of its own.
    for (std::size_t i = 1; i < picks.size(); ++i) {
        std::shared_ptr<Session> lesson;
        for (const auto& session : picks[i].lecture->getSessions()) {
            // Takes the first session that is not itself a multi-session, as pressing the joined
            // box again would not move the partner off it.
            if (!lesson && !SynchronisationModel::isPlainMultiSession(*session)) lesson = session;
        }
        ASSERT_NE(lesson, nullptr);
        pressBox(picks[i].lecture->id, lesson->id);
    }
    // Waits until the panel accepts the picks, because a click on an insensitive button does
    // nothing.
    ASSERT_TRUE(pumpUntil([&] { return desynchronize->get_sensitive(); }, 5s));
    ui_testing::screenshot(window, "marked_desynchronise_picked");
    input.click(*desynchronize);
    // Going from three children to two shows that the partners stay joined and the synchronisation
    // is not dissolved.
    ASSERT_TRUE(pumpUntil([&] { return multi->getNumChildSessions() == 2; }, 5s));
    EXPECT_EQ(picks.front().session->getMultiSession(), nullptr);
    EXPECT_EQ(title(), "Morvalen Timetable - * demo.mvx");
    ui_testing::screenshot(window, "marked_desynchronised");

    closeAndSave("marked_close_prompt_desynchronised");
    const auto saved = markedReadFile(file)["school"];
    bool multiSaved = false;
    for (const auto& session : saved["sessions"]) {
        if (session["id"] != multi->id) continue;
        multiSaved = true;
        // A missing key counts as an empty list, so the size check fails with the session printed
        // instead of an exception.
        const auto children = session.value("childSessionIDs", nlohmann::ordered_json::array());
        EXPECT_EQ(children.size(), 2u) << session.dump();
    }
    EXPECT_TRUE(multiSaved);
    for (const auto& course : saved["courses"]) {
        for (const auto& group : course["studentGroups"]) {
            for (const auto& lecture : group["groupLectures"]) {
                if (lecture["id"] != first->id) continue;
                const auto ids = lecture["sessionIDs"];
                // Leaving the synchronisation must not cost the lecture its session: the saved
                // lecture still lists it, by its id as a string.
                EXPECT_NE(std::find(ids.begin(), ids.end(), std::to_string(picks.front().session->id)), ids.end())
                    << ids.dump();
            }
        }
    }
}

}  // namespace
}  // namespace morvalen
