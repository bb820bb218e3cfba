// Every edit the panels and dialogs offer marks its document changed: a table of edits, each made
// through the panel's or dialog's own GTK-free model on the demo school opened from its file, after
// which the document reads changed and closing it asks "Unsaved Changes". Opening, building the
// models and saving leave it unchanged.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"
#include "ui/dialogs/entities/entity_dialog_models.h"
#include "ui/editors/time_collection_editor_model.h"
#include "ui/panels/options/course_options_model.h"
#include "ui/panels/options/professor_options_model.h"
#include "ui/panels/planning/wishes_panel_model.h"
#include "ui/panels/profiles/profile_management_model.h"
#include "ui/panels/school/free_form_model.h"
#include "ui/panels/sync/lecture_relations_model.h"
#include "ui/panels/sync/synchronisation_model.h"
#include "ui/panels/teaching/group_general_panel.h"
#include "ui/panels/teaching/lecture_general_panel.h"
#include "ui/panels/tree_selection_message.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;

// The demo school opened from a file as the program opens it, with one window, and the close
// prompt answered by a script.
struct MarkedDocument {
    // Declared first and so destroyed last: the store, the document and the window all go before
    // the folder that holds their files.
    ScratchDirectory directory;
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    ManualExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("preferences.json"));
    // The store is handed over through a function that reads the member above, which already
    // exists when the environment is built.
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    shell_testing::ScriptedScreen screen;
    std::shared_ptr<DataEnvironment> document;
    std::shared_ptr<DocumentWindow> window;

    MarkedDocument() {
        // ASSERT macros return from the function, which a constructor does not allow, so EXPECT is
        // used. If a step fails, the document or window stays null and the test checks for that.
        EXPECT_TRUE(run(gui.initialize()).ok());
        gui.canvasManager().setCanvasSize({1600, 1000});
        const std::string path = directory.file("demo.mvx");
        // The test saves its document, so it works on a copy and leaves the shared test data as it
        // is.
        fs::copy_file(fs::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx", path);
        auto opened = run(gui.openFile(path));
        if (opened.ok()) document = opened.value();
        if (document) {
            auto made = run(gui.createDocumentWindow(document, WindowType::document));
            if (made.ok()) window = made.value();
        }
    }
    ~MarkedDocument() {
        // Nothing to close if the setup failed or the window is already gone.
        if (!window || gui.documentWindows().empty()) return;
        // An edit may still be unsaved when a test ends early. "discard" answers the question that
        // closing would then ask.
        screen.answers = {std::string("discard")};
        run(gui.requestCloseWindow(screen, window));
    }

    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        // After the task itself, the work it left in the queue is run too, so flags and lists are
        // settled when the caller reads them.
        auto outcome = runToEnd(executor, std::move(task));
        executor.runUntilIdle();
        return outcome;
    }
    School& school() const { return *document->school(); }
    bool save() { return run(document->saveToFile()).ok(); }
    // What closing would ask, without closing: the close's own question, which shows nothing for
    // an unchanged document.
    std::vector<std::string> wouldAsk() {
        // Clears the titles of earlier questions, so the answer holds only what this call shows.
        // An empty list means that nothing was asked.
        screen.shown.clear();
        // A scripted "cancel" keeps the document as it is if the question does appear.
        screen.answers = {std::string("cancel")};
        run(gui.promptForUnsavedChanges(screen, *document));
        return screen.titles();
    }
    // Closing the window asks; "Cancel" keeps it open. Answers the titles of the dialogs shown.
    std::vector<std::string> closeAndCancel() {
        screen.shown.clear();
        screen.answers = {std::string("cancel")};
        EXPECT_TRUE(run(gui.requestCloseWindow(screen, window)).ok());
        // The cancelled close must leave the one window open, since the test goes on to save and
        // ask again.
        EXPECT_EQ(gui.documentWindows().size(), 1u);
        return screen.titles();
    }

    // Answers the first teacher of that name, or null if there is none. The lookups below work the
    // same way.
    std::shared_ptr<Professor> teacher(const std::string& name) const {
        for (const auto& professor : school().professors()) {
            if (professor->getName() == name) return professor;
        }
        return nullptr;
    }
    std::shared_ptr<Meeting> meeting(const std::string& name) const {
        for (const auto& meeting : school().meetings()) {
            if (meeting->getName() == name) return meeting;
        }
        return nullptr;
    }
    std::shared_ptr<Course> course(const std::string& name) const {
        for (const auto& course : school().courses()) {
            if (course->getName() == name) return course;
        }
        return nullptr;
    }
    std::shared_ptr<StudentGroup> group(const std::string& courseName, const std::string& name) const {
        // The course has to exist, since the result is used at once. Only an unknown group name
        // answers null.
        for (const auto& group : course(courseName)->studentGroups()) {
            if (group->getName() == name) return group;
        }
        return nullptr;
    }
    std::shared_ptr<CourseLecture> courseLecture(const std::string& courseName, const std::string& name) const {
        for (const auto& lecture : course(courseName)->courseLectures()) {
            if (lecture->getName() == name) return lecture;
        }
        return nullptr;
    }
    // The group lecture of that course lecture in that group.
    std::shared_ptr<GroupLecture> groupLecture(const std::string& courseName, const std::string& groupName,
                                               const std::string& lectureName) const {
        // A group lecture is found by the name of its course lecture, and one without a course
        // lecture is passed over.
        for (const auto& lecture : group(courseName, groupName)->lectures()) {
            const auto parent = lecture->courseLecture();
            if (parent && parent->getName() == lectureName) return lecture;
        }
        return nullptr;
    }

    // One lecture of each of the first three courses (one week grid, different groups) with a
    // movable one-slot session: they may run at the same time.
    struct SyncPick {
        std::shared_ptr<GroupLecture> lecture;
        std::shared_ptr<Session> session;
    };
    std::vector<SyncPick> threeToSynchronise() const {
        std::vector<SyncPick> picks;
        for (const std::string courseName : {"Secondary 1", "Secondary 2", "Secondary 3"}) {
            // The break further down leaves only the loop over sessions. This flag makes the loops
            // over lectures and groups skip the rest, so each course gives at most one pick.
            bool found = false;
            for (const auto& group : course(courseName)->studentGroups()) {
                if (found || group->isDiversification()) continue;
                for (const auto& lecture : group->lectures()) {
                    const auto parent = lecture->courseLecture();
                    // Leaves out optional, inactive and non-lective lectures, and those without a
                    // course lecture.
                    if (found || !parent || parent->optional || !lecture->active() || !lecture->isLective()) continue;
                    for (const auto& session : lecture->getSessions()) {
                        // Passes over sessions that are already joined, longer or shorter than one
                        // slot, or locked.
                        if (SynchronisationModel::isPlainMultiSession(*session) || session->length() != 1 ||
                            session->getStatus() == SessionStatus::locked) {
                            continue;
                        }
                        picks.push_back({lecture, session});
                        found = true;
                        break;
                    }
                }
            }
        }
        // A course without a suitable session adds nothing, so the list can be shorter than three.
        // The caller checks its size.
        return picks;
    }
    std::shared_ptr<SynchronisationModel> syncModel(const std::vector<std::shared_ptr<GroupLecture>>& lectures) {
        // The model takes its lectures as a selection of entities, the way the panel is given
        // them, and fills its rows in loadLectures(), so it is handed out only after that call.
        auto given = std::make_shared<SelectedEntities>();
        for (const auto& lecture : lectures) given->push_back(lecture);
        auto model = std::make_shared<SynchronisationModel>(document, given);
        model->loadLectures();
        return model;
    }
    // Joins the three picked sessions; answers the multi-session.
    std::shared_ptr<MultiSession> synchroniseThree() {
        const auto picks = threeToSynchronise();
        EXPECT_EQ(picks.size(), 3u);
        std::vector<std::shared_ptr<GroupLecture>> lectures;
        for (const auto& pick : picks) lectures.push_back(pick.lecture);
        const auto model = syncModel(lectures);
        // One tap in each row picks that lecture's session. With all three picked, the model must
        // allow the join.
        for (const auto& pick : picks) model->onSessionTap(*pick.lecture, *pick.session);
        EXPECT_TRUE(model->canSync());
        model->synchronize();
        // After the join each picked session knows its multi-session, so asking the first one is
        // enough.
        const auto multi = picks.empty() ? nullptr : picks.front().session->getMultiSession();
        EXPECT_NE(multi, nullptr);
        // EXPECT does not stop the function, so the pointer is tested again before it is used.
        if (multi) {
            EXPECT_EQ(multi->getNumChildSessions(), 3u);
        }
        return multi;
    }
};

// One edit: what must exist before it (saved before the edit is made), and the edit itself,
// built against the opened document. Building it (the panel's model) must not mark anything.
struct EditCase {
    // Names the failing edit in the test's trace.
    std::string name;
    // Empty when the edit needs no preparation.
    std::function<void(MarkedDocument&)> before;
    // Works in two steps: the call builds the model and answers the action that makes the edit.
    // The test can so check in between that building alone marks nothing.
    std::function<std::function<void()>(MarkedDocument&)> make;
};

std::vector<EditCase> everyEdit() {
    std::vector<EditCase> cases;
    // The preparation comes last and may be left out, since few edits need one.
    const auto add = [&](std::string name, std::function<std::function<void()>(MarkedDocument&)> make,
                         std::function<void(MarkedDocument&)> before = nullptr) {
        cases.push_back({std::move(name), std::move(before), std::move(make)});
    };

    // ---- Fields, through the edit dialogs ----
    add("a teacher renamed in its dialog", [](MarkedDocument& d) -> std::function<void()> {
        // The returned action shares ownership of the dialog's model, which would otherwise be
        // gone before the edit is made. The other cases hold their models the same way.
        auto dialog = std::make_shared<ProfessorDialogModel>(*d.document, d.teacher("Anna Schmidt"));
        return [dialog] {
            dialog->name = "Anna Schmitt";
            // A failed ASSERT in here leaves only this action. The loop in the test still goes on
            // to its own checks.
            ASSERT_FALSE(dialog->check().any());
            dialog->update();
        };
    });
    add("a room renamed in its dialog", [](MarkedDocument& d) -> std::function<void()> {
        auto dialog = std::make_shared<RoomDialogModel>(*d.document, d.school().rooms().front());
        return [dialog] {
            dialog->name = "Room One Hundred and One";
            dialog->update();
        };
    });
    add("a meeting renamed in its dialog", [](MarkedDocument& d) -> std::function<void()> {
        auto dialog = std::make_shared<MeetingDialogModel>(*d.document, d.meeting("Staff Meeting"));
        return [dialog] {
            dialog->name = "Whole Staff Meeting";
            dialog->save(nullptr);
        };
    });
    add("a teacher added in the add dialog", [](MarkedDocument& d) -> std::function<void()> {
        // Built without a teacher, the dialog adds a new one, and save() must answer it rather
        // than null.
        auto dialog = std::make_shared<ProfessorDialogModel>(*d.document);
        return [dialog] {
            dialog->name = "Zoe Newcomer";
            ASSERT_NE(dialog->save(nullptr), nullptr);
        };
    });

    // ---- Assignments ----
    add("a teacher assigned to a meeting (Professors tab)", [](MarkedDocument& d) -> std::function<void()> {
        auto panel = std::make_shared<LectureGeneralPanel>(d.document, d.meeting("Staff Meeting"));
        auto state = std::make_shared<LectureGeneralPanelState>(panel, nullptr);
        // The lists of available and assigned teachers are read from the state without any widget,
        // so it is rebuilt by hand first.
        state->rebuild();
        // A pointer to the fixture is enough, because the action runs while that fixture still
        // exists.
        return [state, d = &d] {
            const auto available = state->availableProfessors();
            ASSERT_FALSE(available.empty());
            state->assignProfessor(available.front());
            const auto assigned = state->assignedProfessors();
            EXPECT_NE(std::find(assigned.begin(), assigned.end(), available.front()), assigned.end());
            (void)d;
        };
    });
    add("a teacher removed from a meeting (Professors tab)", [](MarkedDocument& d) -> std::function<void()> {
        auto panel = std::make_shared<LectureGeneralPanel>(d.document, d.meeting("Staff Meeting"));
        auto state = std::make_shared<LectureGeneralPanelState>(panel, nullptr);
        state->rebuild();
        return [state] {
            // This copy is taken before the removal, so its first entry still names the teacher to
            // look for afterwards.
            const auto assigned = state->assignedProfessors();
            ASSERT_FALSE(assigned.empty());
            state->unassignProfessor(assigned.front());
            const auto after = state->assignedProfessors();
            EXPECT_EQ(std::find(after.begin(), after.end(), assigned.front()), after.end());
        };
    });
    add("a teacher assigned to a group lecture (Professors tab)", [](MarkedDocument& d) -> std::function<void()> {
        auto lecture = d.groupLecture("Secondary 1", "A", "Music");
        auto panel = std::make_shared<LectureGeneralPanel>(d.document, lecture);
        auto state = std::make_shared<LectureGeneralPanelState>(panel, nullptr);
        state->rebuild();
        return [state, lecture] {
            ASSERT_NE(lecture, nullptr);
            const auto before = lecture->professorIDs().size();
            // A teacher the lecture takes: not one busy during its fixed sessions.
            for (const auto& candidate : state->availableProfessors()) {
                state->assignProfessor(candidate);
                if (lecture->professorIDs().size() > before) break;
            }
            EXPECT_EQ(lecture->professorIDs().size(), before + 1);
        };
    });
    add("a teacher removed from a group lecture (Professors tab)", [](MarkedDocument& d) -> std::function<void()> {
        auto lecture = d.groupLecture("Secondary 1", "A", "Music");
        auto panel = std::make_shared<LectureGeneralPanel>(d.document, lecture);
        auto state = std::make_shared<LectureGeneralPanelState>(panel, nullptr);
        state->rebuild();
        return [state, lecture] {
            const auto assigned = state->assignedProfessors();
            ASSERT_FALSE(assigned.empty());
            state->unassignProfessor(assigned.front());
            // The empty list relies on the demo data: Music in this group has a single teacher.
            EXPECT_TRUE(lecture->professorIDs().empty());
        };
    });
    add("a group's tutor set", [](MarkedDocument& d) -> std::function<void()> {
        auto group = d.group("Secondary 1", "A");
        auto state = std::make_shared<GroupGeneralPanelState>(std::make_shared<GroupGeneralPanel>(d.document, group));
        return [state, group] {
            // Only a teacher the panel offers is taken, as a user could do no other.
            const auto available = state->availableTutors();
            ASSERT_FALSE(available.empty());
            state->assignTutor(available.front());
            EXPECT_EQ(group->getTutor(), available.front());
        };
    });
    // The preparation at the end sets Anna Schmidt as tutor, and the test saves it. The removal is
    // then the only unsaved change.
    add(
        "a group's tutor cleared",
        [](MarkedDocument& d) -> std::function<void()> {
            auto group = d.group("Secondary 1", "A");
            auto state =
                std::make_shared<GroupGeneralPanelState>(std::make_shared<GroupGeneralPanel>(d.document, group));
            return [state, group] {
                ASSERT_NE(state->currentTutor(), nullptr);
                state->removeTutor(state->currentTutor());
                EXPECT_EQ(group->getTutor(), nullptr);
            };
        },
        [](MarkedDocument& d) { d.group("Secondary 1", "A")->setTutor(d.teacher("Anna Schmidt")); });

    // ---- Wishes ----
    add("a teacher's wish set in the wish grid", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<WishesPanelModel>(*d.document, d.teacher("Anna Schmidt"));
        // The model has to be started before its cells can be used, and the action disposes of it
        // once the wish is set.
        model->start();
        return [model] {
            ASSERT_TRUE(model->isValidCell(1, 1));
            // The click selects the cell, and the value is then applied to the selection. The
            // order matters, since applyWishValue() is not told a cell.
            model->onCellClick(1, 1, false);
            model->applyWishValue(Wisher::impossible);
            EXPECT_EQ(model->wisher()->getWish(1, 1), Wisher::impossible);
            model->dispose();
        };
    });

    // ---- Profiles ----
    add("a teacher profile duplicated", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<ProfileManagementModel>(*d.document, "ProfessorProfile");
        return [model] {
            const auto profiles = model->profiles();
            ASSERT_FALSE(profiles.empty());
            // The profiles are read when the edit is made, and the call must report success: a
            // refused copy would leave nothing to mark.
            EXPECT_TRUE(model->duplicateProfile(profiles.front()));
        };
    });
    add("a teacher profile deleted", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<ProfileManagementModel>(*d.document, "ProfessorProfile");
        return [model] {
            const auto profiles = model->profiles();
            ASSERT_FALSE(profiles.empty());
            // Deleting goes by the profile's id, while duplicating takes the profile itself.
            EXPECT_TRUE(model->deleteProfile(profiles.front()->id));
        };
    });

    // ---- Relations ----
    add("a relation between two lectures added", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<LectureRelationsModel>(d.document, d.courseLecture("Secondary 1", "Music"));
        return [model, d = &d] {
            // Both the kind and the other lecture are chosen before the model is asked whether it
            // can add the relation.
            model->chooseKind("NeverSameDay");
            model->chooseTarget(d->courseLecture("Secondary 1", "Visual Arts"));
            ASSERT_TRUE(model->canAdd());
            model->addRelation();
            EXPECT_FALSE(model->relationsForLecture().empty());
        };
    });
    add(
        "a relation between two lectures deleted",
        [](MarkedDocument& d) -> std::function<void()> {
            auto model = std::make_shared<LectureRelationsModel>(d.document, d.courseLecture("Secondary 1", "Music"));
            return [model] {
                const auto relations = model->relationsForLecture();
                // The preparation below has added this relation, so an empty list here means that
                // it was not kept.
                ASSERT_FALSE(relations.empty());
                model->deleteRelation(relations.front());
                // Music has only the prepared relation, so deleting one leaves none.
                EXPECT_TRUE(model->relationsForLecture().empty());
            };
        },
        [](MarkedDocument& d) {
            // A short-lived model adds the same relation as the case above. It is gone before the
            // edit's own model is built, which has to find the relation in the school.
            LectureRelationsModel model(d.document, d.courseLecture("Secondary 1", "Music"));
            model.chooseKind("NeverSameDay");
            model.chooseTarget(d.courseLecture("Secondary 1", "Visual Arts"));
            model.addRelation();
        });

    // ---- Synchronise and desynchronise ----
    add("three lectures synchronised",
        [](MarkedDocument& d) -> std::function<void()> { return [d = &d] { d->synchroniseThree(); }; });
    add(
        "one lecture taken out of a synchronisation of three",
        [](MarkedDocument& d) -> std::function<void()> {
            std::shared_ptr<GroupLecture> first;
            std::shared_ptr<MultiSession> multi;
            for (const auto& lecture : d.school().getGroupLectures()) {
                for (const auto& session : lecture->getSessions()) {
                    // The loops run on after a hit, so the test on the first lecture keeps the
                    // earliest one. The cast below is valid because the session has just been
                    // found to be a multi-session.
                    if (!first && SynchronisationModel::isPlainMultiSession(*session)) {
                        first = lecture;
                        multi = std::static_pointer_cast<MultiSession>(session);
                    }
                }
            }
            // Only one lecture is given. Loading it must bring in its two partners, which is why
            // three rows are expected further down.
            auto model = d.syncModel({first});
            return [model, first, multi] {
                ASSERT_NE(multi, nullptr);
                // The joined box picks every row that shows it; picking another session in the
                // partners' rows leaves the first lecture alone to be taken out.
                model->onSessionTap(*first, *multi);
                for (const auto& partner : model->lectures()) {
                    if (partner == first) continue;
                    for (const auto& session : partner->getSessions()) {
                        if (!SynchronisationModel::isPlainMultiSession(*session)) {
                            // One tap for each partner, on its first session that is not joined,
                            // moves that row's pick away from the shared box.
                            model->onSessionTap(*partner, *session);
                            break;
                        }
                    }
                }
                ASSERT_EQ(model->lectures().size(), 3u);
                ASSERT_TRUE(model->canDesync());
                model->desynchronize();
                // Of the three joined sessions two remain, so the multi-session lives on for the
                // partners and is only gone from the first lecture.
                EXPECT_EQ(multi->getNumChildSessions(), 2u);
                for (const auto& session : first->getSessions()) EXPECT_NE(session, multi);
            };
        },
        [](MarkedDocument& d) { d.synchroniseThree(); });

    // ---- Options ----
    add("a teacher's profile chosen in its options", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<ProfessorOptionsModel>(d.document, d.teacher("Anna Schmidt"));
        return [model, d = &d] {
            const auto profiles = d->school().professorProfiles();
            ASSERT_FALSE(profiles.empty());
            // Picks whatever differs from the present state: no profile for a teacher who has one,
            // otherwise the first profile. Choosing the current one again would change nothing.
            const auto chosen = model->professor()->getProfile() ? std::optional<std::int64_t>()
                                                                 : std::optional<std::int64_t>(profiles.front()->id);
            model->chooseProfile(chosen);
        };
    });

    // ---- Time collections ----
    add("a time collection renamed", [](MarkedDocument& d) -> std::function<void()> {
        // This model is given only the school, so the document has to learn of the rename through
        // the school itself.
        auto model = std::make_shared<TimeCollectionEditorModel>(d.document->school());
        return [model] {
            ASSERT_NE(model->selected(), nullptr);
            model->rename("Whole School Week");
            EXPECT_EQ(model->selected()->getName(), "Whole School Week");
        };
    });

    // ---- Notes ----
    add("the school comments, at the first key press", [](MarkedDocument& d) -> std::function<void()> {
        auto model = std::make_shared<FreeFormModel>(d.document, nullptr);
        // The field handing back its own text when it is filled is no edit.
        model->editNotes(model->notesText());
        // A single letter must be enough to mark the document, without leaving the field first.
        return [model] { model->editNotes("s"); };
    });
    return cases;
}

TEST(EveryEditMarksTheDocument, AfterEachEditTheDocumentReadsChangedAndClosingAsks) {
    for (const auto& edit : everyEdit()) {
        SCOPED_TRACE(edit.name);
        // A new document for every edit, so that no edit can hide behind the mark left by an
        // earlier one.
        MarkedDocument d;
        // A failed ASSERT here ends the whole test, so the edits after it are not tried.
        ASSERT_NE(d.document, nullptr);
        ASSERT_NE(d.window, nullptr);
        EXPECT_FALSE(d.document->hasUnsavedChanges()) << "a fresh open reads changed";
        // A check works out its caches again: no edit either.
        ASSERT_TRUE(d.run(d.document->validateTimetable()).ok());
        EXPECT_FALSE(d.document->hasUnsavedChanges()) << "a check reads as an edit";
        EXPECT_TRUE(d.wouldAsk().empty()) << "closing an unchanged document asks";
        if (edit.before) {
            // The preparation is made and saved before the edit's model is built, so the model
            // finds the prepared data and the flag is clear again.
            edit.before(d);
            EXPECT_TRUE(d.document->hasUnsavedChanges()) << "the preparation is an edit too";
            ASSERT_TRUE(d.save());
            EXPECT_FALSE(d.document->hasUnsavedChanges()) << "saving clears the flag";
        }
        // Built on the unchanged document and checked before it is run: a mark set while building
        // would hide an edit that sets none.
        const auto act = edit.make(d);
        EXPECT_FALSE(d.document->hasUnsavedChanges()) << "building the panel's model reads as an edit";
        act();
        EXPECT_TRUE(d.document->hasUnsavedChanges());
        // Cancelling keeps both the window and the edit, so the save below still has something to
        // write.
        EXPECT_EQ(d.closeAndCancel(), std::vector<std::string>{"Unsaved Changes"});
        // Saved, the edit is in the file and the document reads unchanged again.
        ASSERT_TRUE(d.save());
        EXPECT_FALSE(d.document->hasUnsavedChanges());
        // After the save the same question must stay away, which shows that it follows the
        // document's state and not its history of edits.
        EXPECT_TRUE(d.wouldAsk().empty());
    }
}

}  // namespace
}  // namespace morvalen
