/*
 * Holds the values of the course-lecture form and applies them to a lecture on confirm. The
 * constructor loads an existing lecture or keeps the defaults for a new one, and the setters
 * change only this copy. _save() then works in a fixed order: name, count and distribution, the
 * role change with its question, and last the remaining fields. The outcome carries the lecture on
 * success; without one the dialog stays open, with the reason in the name error or the validation
 * text, or with neither when the user declined the question.
 */
#include "ui/dialogs/entities/course_lecture_dialog_model.h"

#include <exception>
#include <numeric>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "exceptions/validation_exception.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/mv_color.h"
#include "objects/school.h"
#include "time/time_collection.h"
#include "ui/panels/entities/lecture_panel_host.h"
#include "utils/distribution_generator.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace rules = course_lecture_rules;

namespace {

// The text the "Validation Error" dialog shows for a refused value.
std::string courseLectureDialogErrorText(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for other exceptions instead of throwing, so
    // those fall through to what().
    if (const auto* refused = dynamic_cast<const ValidationException*>(&error)) return refused->toString();
    return error.what();
}

}  // namespace

CourseLectureDialogModel::CourseLectureDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course,
                                                   std::shared_ptr<CourseLecture> lecture,
                                                   std::shared_ptr<LecturePanelHost> host)
    : _environment(environment), _course(std::move(course)), _lecture(std::move(lecture)), _host(std::move(host)) {
    // Read before the early return because the count picker needs the limit when adding too. With
    // no lecture the member defaults stand: a blank name, "theory" and 3 sessions as "1+1+1".
    _maxSessions = rules::maxSessions(_course.get());
    if (!_lecture) return;
    _nameText = _lecture->getName();
    _sessionsPerWeek = static_cast<int>(_lecture->sessionsPerWeek());
    _selectedDistribution = rules::distributionText(*_lecture);
    // An empty stored type is shown as "theory", and saving writes that word back to the lecture.
    _lectureType = _lecture->lectureType.empty() ? "theory" : _lecture->lectureType;
    _active = _lecture->active;
    _optional = _lecture->optional;
    _diverRoleSel = rules::encodeDiverRole(*_lecture);
}

std::string CourseLectureDialogModel::title() const {
    const S texts = S::of();
    return editing() ? texts.courseLectureDialogEditTitle() : texts.courseLectureDialogAddTitle();
}

std::string CourseLectureDialogModel::confirmLabel() const {
    const S texts = S::of();
    return editing() ? texts.courseDialogUpdate() : texts.add();
}

std::string CourseLectureDialogModel::courseLine() const {
    return S::of().courseLectureDialogCourseLabel(_course ? _course->getName() : std::string());
}

void CourseLectureDialogModel::setLectureType(std::string type) {
    // Lower case matches the spelling of the entries in lectureTypes.
    _lectureType = type.empty() ? "theory" : text::toLower(type);
}

std::string CourseLectureDialogModel::typeLabel(const std::string& type) {
    // substr(1) throws on an empty string, so that case returns early. "lab" becomes "Lab".
    if (type.empty()) return type;
    return text::toUpper(type.substr(0, 1)) + type.substr(1);
}

void CourseLectureDialogModel::chooseSessionsPerWeek(int count) {
    _sessionsPerWeek = count;
    // Keeps the sum equal to the count, which _checkValues() demands: 4 gives "1+1+1+1". A
    // distribution chosen earlier is lost.
    _selectedDistribution = rules::onesDistribution(count);
}

bool CourseLectureDialogModel::showsDiverRole() const {
    return _course && !_course->diversificationTopics().empty();
}

std::vector<course_lecture_rules::DiverRoleEntry> CourseLectureDialogModel::diverRoleEntries() const {
    if (!_course) return {};
    return rules::diverRoleEntries(S::of(), *_course);
}

void CourseLectureDialogModel::setDiverRole(std::string value) {
    _diverRoleSel = value.empty() ? "common" : std::move(value);
}

course_lecture_rules::DiverRoleValue CourseLectureDialogModel::_decodedRole() const {
    return rules::decodeDiverRole(_diverRoleSel);
}

// Names the lecture as it is stored, not as typed in the form, since _save() renames only after
// this question. The answer is true when the user agrees to the move.
Task<bool> CourseLectureDialogModel::_confirmDiverMove(bool toMain) {
    const S texts = S::of();
    const std::string name = _lecture ? _lecture->getName() : std::string();
    LectureQuestion question{texts.diverMoveTitle(), rules::diverMoveMessage(texts, toMain, name), texts.ok()};
    auto asking = _host->confirm(std::move(question));
    co_return co_await asking;
}

// Uses the lecture's own time grid when editing and the course's when adding. It only reads, so a
// throw leaves lecture and course as they were.
void CourseLectureDialogModel::_checkValues() const {
    std::shared_ptr<TimeCollection> collection;
    if (_lecture) {
        collection = _lecture->getTimeCollection();
    } else if (_course) {
        collection = _course->getTimeCollection();
    }
    if (_sessionsPerWeek < 0) {
        throw ArgumentError("Sessions per week must be at least 0, got: " + std::to_string(_sessionsPerWeek));
    }
    const int slots = collection ? collection->getWeekTotalSlots() : 0;
    // A missing or empty grid sets no upper limit. With 20 slots, 20 sessions pass and 21 throw.
    if (slots > 0 && _sessionsPerWeek > slots) {
        throw ArgumentError("Sessions per week (" + std::to_string(_sessionsPerWeek) + ") exceeds available slots (" +
                            std::to_string(slots) + ")");
    }
    const auto lengths = DistributionGenerator::parseDistribution(_selectedDistribution);
    // The 0LL start value makes the addition run in long long rather than int. "2+1" sums to 3 and
    // fits 3 sessions, while "2+2" sums to 4 and is refused.
    const long long sum = std::accumulate(lengths.begin(), lengths.end(), 0LL);
    if (sum != _sessionsPerWeek) {
        throw ValidationException("Distribution sum (" + std::to_string(sum) + ") must equal sessions per week (" +
                                  std::to_string(_sessionsPerWeek) + ")");
    }
}

Task<CourseLectureDialogModel::SaveOutcome> CourseLectureDialogModel::_save() {
    // Keeps the model alive while the coroutine waits for the question, even if the dialog lets go
    // of it meanwhile.
    const auto self = shared_from_this();
    const S texts = S::of();
    // An error from an earlier attempt must not survive into this one, as the dialog reads
    // nameError() after each save.
    _nameError.reset();
    const std::string name = text::trim(_nameText);
    if (name.empty()) {
        _nameError = texts.courseLectureDialogNameRequired();
        co_return SaveOutcome{};
    }
    LogSink::write("CourseLectureDialog._save() called");
    LogSink::write("  Course: " + (_course ? _course->getName() : std::string("?")) +
                   " (ID: " + (_course ? std::to_string(_course->id) : std::string("?")) + ")");
    const auto decoded = _decodedRole();
    try {
        // Runs before the role change, because that change is applied to the course at once and is
        // not rolled back here.
        _checkValues();
    } catch (const std::exception& error) {
        co_return SaveOutcome{nullptr, courseLectureDialogErrorText(error)};
    }

    // A topic counts only for a role other than common. Going from "m:4" to "m:7" is a change but
    // stays on the main side, so nothing is asked; going from "s:4" to "m:4" switches sides and
    // needs the user's consent.
    if (editing() && (decoded.role != _lecture->diverRole ||
                      (decoded.role != DiverRole::common && decoded.topicId != _lecture->diverTopicId))) {
        const bool moves = rules::movesSides(_lecture->diverRole, decoded.role);
        if (moves) {
            auto asking = _confirmDiverMove(decoded.role == DiverRole::main);
            const bool confirmed = co_await asking;
            // Declining ends the save with lecture and course untouched and no error to show.
            if (!confirmed) co_return SaveOutcome{};
        }
        if (_course) {
            _course->setLectureDiverRole(
                _lecture, decoded.role,
                decoded.role == DiverRole::common ? std::optional<std::int64_t>() : decoded.topicId);
        }
        if (moves) {
            // Sent only for a move between sides. The text carries the old name, because the
            // rename comes further down.
            _environment.broadcastChange(DataChange(ChangeType::updated, "schedule", std::to_string(_lecture->id), {},
                                                    "Changed diversification role of " + _lecture->getName()));
        }
    }

    // What the lecture's own methods throw from here on becomes text for the error dialog instead
    // of leaving the coroutine.
    try {
        std::shared_ptr<CourseLecture> lecture = _lecture;
        if (!lecture) lecture = std::make_shared<CourseSimpleLecture>("");
        if (lecture->getName() != name) lecture->setName(name);
        // A new lecture takes its role directly, while an existing one got it through the course
        // above. editing() looks at _lecture, which stays null when adding, so this holds although
        // the local pointer is now set. The colour is derived from the name only here; renaming an
        // existing lecture does not pick a new one.
        if (!editing()) {
            lecture->diverRole = decoded.role;
            lecture->diverTopicId = decoded.role == DiverRole::common ? std::optional<std::int64_t>() : decoded.topicId;
            lecture->setColor(MVColor::forName(name));
        }
        // Widened to 64 bits so that the list can be compared with getDistribution() and passed to
        // updateDistribution().
        std::vector<std::int64_t> lengths;
        for (const int length : DistributionGenerator::parseDistribution(_selectedDistribution)) {
            lengths.push_back(length);
        }
        // An unchanged count or distribution is left alone: applying it again would unplace the
        // lecture's sessions in every group.
        if (lecture->sessionsPerWeek() != _sessionsPerWeek) lecture->setSessionsPerWeek(_sessionsPerWeek);
        // Compared after the count is set, so the check sees the distribution as that step left
        // it.
        if (lecture->getDistribution() != lengths) lecture->updateDistribution(lengths);
        lecture->validateDistribution();
        lecture->lectureType = _lectureType;
        lecture->active = _active;
        lecture->optional = _optional;
        // Links the lecture to the course but does not add it to the course's list; that is left
        // to whoever receives the answer.
        if (lecture->getCourse() != _course) lecture->setCourse(_course);
        LogSink::write("  Created lecture: " + lecture->getName() + " (ID: " + std::to_string(lecture->id) + ")");
        LogSink::write("  Lecture course: " + (_course ? _course->getName() : std::string("?")));
        LogSink::write("  Hours per week (computed): " + std::to_string(lecture->sessionsPerWeek()));
        LogSink::write("  Distribution: " + _selectedDistribution);
        LogSink::write("  Returning lecture to caller...");
        // Listeners are told last, when all fields hold their new values. A new lecture is not
        // announced here, as it is not yet in the course.
        if (editing()) {
            lecture->notifyListeners();
            if (const auto& school = _environment.school()) school->notifyListeners();
        }
        co_return SaveOutcome{lecture, std::nullopt};
    } catch (const std::exception& error) {
        co_return SaveOutcome{nullptr, courseLectureDialogErrorText(error)};
    }
}

}  // namespace morvalen
