/*
 * Turns edits of a lecture's branches into calls on the lecture objects and into change
 * notifications. In the course model, an add, edit or delete runs as a coroutine: it waits for a
 * dialog from the host, applies the answer to the multi-lecture, notifies the school and then its
 * own listeners. These steps share the mounted flag: once dispose() clears it, a resumed coroutine
 * changes no data and notifies nobody. The group switches need no dialog; they read their rows
 * straight from the branches and write a changed switch back at once.
 */
#include "ui/panels/entities/sub_lecture_panels_model.h"

#include <exception>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/school.h"
#include "ui/panels/entities/lecture_panel_host.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

CourseLectureSubLecturesModel::CourseLectureSubLecturesModel(std::shared_ptr<DataEnvironment> environment,
                                                             std::shared_ptr<CourseMultiLecture> multiLecture,
                                                             std::shared_ptr<LecturePanelHost> host)
    : _environment(std::move(environment)), _multiLecture(std::move(multiLecture)), _host(std::move(host)) {
    // If subscribing throws, the model stays usable for its own edits but does not follow changes
    // made elsewhere.
    try {
        // The callback holds a bare this, so the connection is kept in _listening for dispose() to
        // cut.
        _listening = _multiLecture->addListener([this] { _rebuild(); });
    } catch (const std::exception& error) {
        LogSink::write(std::string("Could not add listener to CourseMultiLecture: ") + error.what());
    }
}

CourseLectureSubLecturesModel::~CourseLectureSubLecturesModel() {
    *_mounted = false;
}

// Clearing the flag comes first, so an operation still waiting on a dialog finds mounted() false
// when it resumes and leaves the lecture alone.
void CourseLectureSubLecturesModel::dispose() {
    *_mounted = false;
    _listening.disconnect();
}

void CourseLectureSubLecturesModel::_rebuild() {
    // Late calls after dispose() end here without reaching the listeners.
    if (mounted()) notifyListeners();
}

void CourseLectureSubLecturesModel::_setBusy(bool busy) {
    _busy = busy;
    _rebuild();
}

void CourseLectureSubLecturesModel::_touchSchool() {
    // With no school loaded there is nobody to tell, and the edit itself still stands.
    if (const auto& school = _environment->school()) school->notifyListeners();
}

void CourseLectureSubLecturesModel::setSearchText(std::string text) {
    _searchText = std::move(text);
    _rebuild();
}

std::vector<std::shared_ptr<CourseSubLecture>> CourseLectureSubLecturesModel::_getFilteredSubLectures() const {
    std::vector<std::shared_ptr<CourseSubLecture>> shown;
    try {
        // Both sides are lowered before comparing: the search "AL" becomes "al" and finds
        // "Algebra". An empty search keeps every non-null entry.
        const std::string needle = text::toLower(_searchText);
        for (const auto& subLecture : _multiLecture->subLectures()) {
            if (!subLecture) continue;
            if (needle.empty() || text::contains(text::toLower(subLecture->getName()), needle)) {
                shown.push_back(subLecture);
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Could not get sublectures from CourseMultiLecture: ") + error.what());
        // Drops what was collected before the failure, so callers get an empty list and not a
        // partial one.
        shown.clear();
    }
    return shown;
}

Task<void> CourseLectureSubLecturesModel::_addSubLecture() {
    // Holds the model alive while the coroutine is suspended; this requires that a shared_ptr
    // already owns it.
    const auto self = shared_from_this();
    const S texts = S::of();
    // Set before the dialog opens and held until the last line, so busy() covers both the waiting
    // and the change.
    _setBusy(true);
    try {
        // The null second argument means there is no existing sub-lecture to edit;
        // _editSubLecture() passes one here.
        auto naming = _host->subLectureDialog(_multiLecture, nullptr);
        const auto fresh = co_await naming;
        // A null answer adds nothing and falls through to clearing the busy flag. The mounted test
        // is needed because dispose() may have run during the wait.
        if (fresh && mounted()) {
            _multiLecture->addSubLecture(fresh);
            _touchSchool();
            LoggingSystem::logInfo("SubLecture added: " + fresh->getName() + " to " + _multiLecture->getName());
            if (MessagesHook* messages = _host->messages()) {
                messages->showSuccess(texts.sublecturesTabAddedTitle(),
                                      texts.sublecturesTabAddedDescription(fresh->getName()));
            }
            // Notifies directly, so the tab refreshes even if the constructor's subscription
            // failed.
            _rebuild();
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding sublecture: ") + error.what());
        // The error is logged in any case, but the message is shown only while the tab still
        // exists.
        if (mounted()) {
            if (MessagesHook* messages = _host->messages()) {
                messages->showError(texts.objectGeneratorListAddFailed(),
                                    texts.sublecturesTabAddFailedDescription(error.what()));
            }
        }
    }
    // Reached after success, a null answer or a caught exception, so the flag does not stay set on
    // a live model.
    if (mounted()) _setBusy(false);
}

// Follows the same path as _addSubLecture(), but hands the answer to updateSubLecture() and shows
// no message on success. The parameter is taken by value so that the coroutine keeps its own
// reference across the wait.
Task<void> CourseLectureSubLecturesModel::_editSubLecture(std::shared_ptr<CourseSubLecture> subLecture) {
    const auto self = shared_from_this();
    const S texts = S::of();
    _setBusy(true);
    try {
        auto naming = _host->subLectureDialog(_multiLecture, subLecture);
        const auto renamed = co_await naming;
        if (renamed && mounted()) {
            LoggingSystem::logInfo("SubLecture updated: " + renamed->getName());
            _multiLecture->updateSubLecture(renamed);
            _touchSchool();
            _rebuild();
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error editing sublecture: ") + error.what());
        if (mounted()) {
            if (MessagesHook* messages = _host->messages()) {
                messages->showError(texts.objectGeneratorListEditFailed(),
                                    texts.sublecturesTabEditFailedDescription(error.what()));
            }
        }
    }
    if (mounted()) _setBusy(false);
}

// Works in two stages, each with its own error handling: first the question, then the deletion.
// The busy flag is raised only for the second stage.
Task<void> CourseLectureSubLecturesModel::_deleteSubLecture(std::shared_ptr<CourseSubLecture> subLecture) {
    const auto self = shared_from_this();
    const S texts = S::of();
    // Declared outside the try block because the answer decides whether the second stage runs; it
    // stays false until the host replies.
    bool confirmed = false;
    try {
        LectureQuestion question{texts.sublecturesTabDeleteTitle(),
                                 texts.sublecturesTabDeleteConfirmation(subLecture->getName()), texts.delete_(), true};
        auto asking = _host->confirm(std::move(question));
        confirmed = co_await asking;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error in delete operation: ") + error.what());
        if (mounted()) {
            if (MessagesHook* messages = _host->messages()) {
                messages->showError(texts.objectGeneratorListDeleteFailed(),
                                    texts.objectGeneratorListErrorGeneric(error.what()));
            }
        }
        // The busy flag has not been raised yet, so there is nothing to reset here or at the next
        // return.
        co_return;
    }
    if (!confirmed || !mounted()) co_return;
    _setBusy(true);
    try {
        // The name is copied before the deletion because the log line and the success message use
        // it afterwards.
        const std::string name = subLecture->getName();
        _multiLecture->deleteSubLecture(subLecture);
        _touchSchool();
        LoggingSystem::logInfo("SubLecture deleted: " + name);
        if (MessagesHook* messages = _host->messages()) {
            messages->showSuccess(texts.sublecturesTabDeletedTitle(), texts.sublecturesTabDeletedDescription(name));
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting sublecture: ") + error.what());
        if (mounted()) {
            if (MessagesHook* messages = _host->messages()) {
                messages->showError(texts.objectGeneratorListDeleteFailed(),
                                    texts.sublecturesTabDeleteFailedDescription(error.what()));
            }
        }
    }
    if (mounted()) _setBusy(false);
}

// ---- Group switches ----

GroupSubLectureSwitches::GroupSubLectureSwitches(std::shared_ptr<DataEnvironment> environment,
                                                 std::shared_ptr<GroupMultiLecture> multiLecture)
    : _environment(std::move(environment)), _multiLecture(std::move(multiLecture)) {
    // Subscribes to the lecture and to each non-null branch it holds at this moment, since a
    // switch changes the branch and not the lecture.
    _listen(*_multiLecture);
    for (const auto& subLecture : _multiLecture->subLectures()) {
        if (subLecture) _listen(*subLecture);
    }
}

// Leaves _multiLecture null, which is how rows() recognises the single sub-lecture case.
GroupSubLectureSwitches::GroupSubLectureSwitches(std::shared_ptr<DataEnvironment> environment,
                                                 std::shared_ptr<GroupSubLecture> subLecture)
    : _environment(std::move(environment)), _subLecture(std::move(subLecture)) {
    _listen(*_subLecture);
}

void GroupSubLectureSwitches::_listen(ChangeNotifier& notifier) {
    // Passes each change on to this object's own listeners; the connection is stored so that the
    // subscription can be managed along with the object.
    _listening.push_back(notifier.addListener([this] { notifyListeners(); }));
}

std::vector<GroupSubLectureSwitches::Row> GroupSubLectureSwitches::rows() const {
    const S texts = S::of();
    std::vector<std::shared_ptr<GroupSubLecture>> branches;
    if (_multiLecture) {
        branches = _multiLecture->subLectures();
    } else {
        branches.push_back(_subLecture);
    }
    std::vector<Row> rows;
    for (const auto& branch : branches) {
        if (!branch) continue;
        const bool performed = branch->isDoOptional();
        // The qualified call picks MVObject's own getName(), even where a derived class declares
        // another.
        rows.push_back(
            {branch, branch->MVObject::getName(), performed,
             performed ? texts.groupLectureSubLecturesPerformed() : texts.groupLectureSubLecturesNotPerformed()});
    }
    return rows;
}

void GroupSubLectureSwitches::setPerformed(const std::shared_ptr<GroupSubLecture>& subLecture, bool performed) {
    // Setting a switch to the state it already has stops here: passing true for a branch whose
    // isDoOptional() is true neither writes nor notifies the school.
    if (!subLecture || subLecture->isDoOptional() == performed) return;
    subLecture->setDoOptional(performed);
    if (const auto& school = _environment->school()) school->notifyListeners();
}

std::string GroupSubLectureSwitches::parentName() const {
    // A single sub-lecture is asked for its parent, which may be null; otherwise the lecture
    // itself supplies the name.
    const auto parent = _subLecture ? _subLecture->getGroupMultiLecture() : _multiLecture;
    if (!parent) return S::of().groupSublecturePanelNotAssigned();
    return parent->MVObject::getName();
}

}  // namespace morvalen
