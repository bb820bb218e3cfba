/*
 * Holds what the configuration panel of one course lecture shows and applies the user's edits to
 * that lecture. Edits that can be refused leave an error text for the panel, and accepted ones
 * reach the rest of the program by notifying the school or by broadcasting a change record. Edits
 * that need an answer from the user are coroutines: they keep the model alive, wait for the host,
 * and go on only if the model is still mounted. Converting between a simple and a multi lecture
 * replaces the lecture object, after which the model is filled anew from the new one.
 */
#include "ui/panels/entities/course_lecture_configuration_model.h"

#include <exception>
#include <numeric>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "services/lecture_conversion_service.h"
#include "ui/panels/entities/lecture_panel_host.h"
#include "ui/panels/panel_factory.h"
#include "ui/widgets/small_pickers_model.h"
#include "utils/distribution_generator.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace rules = course_lecture_rules;

namespace {

// What a conversion drops, asked before it runs.
LectureQuestion courseLectureConversionQuestion(const S& texts, bool toMulti, const std::string& name) {
    if (toMulti) {
        return {texts.courseLecturePanelConvertToMultiLectureTitle(),
                texts.courseLecturePanelConvertToMultiLectureMessage(name), texts.ok()};
    }
    return {texts.courseLecturePanelConvertToSimpleLectureTitle(),
            texts.courseLecturePanelConvertToSimpleLectureMessage(name), texts.ok()};
}

}  // namespace

CourseLectureConfigurationModel::CourseLectureConfigurationModel(std::shared_ptr<DataEnvironment> environment,
                                                                 std::shared_ptr<CourseLecture> lecture,
                                                                 std::shared_ptr<LecturePanelHost> host)
    : _environment(std::move(environment)), _lecture(std::move(lecture)), _host(std::move(host)) {
    _initControllers();
}

CourseLectureConfigurationModel::~CourseLectureConfigurationModel() {
    *_mounted = false;
}

void CourseLectureConfigurationModel::_initControllers() {
    // Reads the shown values back from the lecture and clears both errors. It runs at construction
    // and again after a conversion, so text that was typed but refused is lost then.
    _nameText = _lecture->getName();
    _aliasText = _lecture->getAlias().value_or("");
    _nameError.reset();
    _sessionsPerWeek = static_cast<int>(_lecture->sessionsPerWeek());
    const auto course = _lecture->getCourse();
    _maxSessions = rules::maxSessions(course.get());
    _selectedDistribution = rules::distributionText(*_lecture);
    _sessionError.reset();
    _optional = _lecture->optional;
}

void CourseLectureConfigurationModel::dispose() {
    *_mounted = false;
}

bool CourseLectureConfigurationModel::isMultiLecture() const {
    return dynamic_cast<const CourseMultiLecture*>(_lecture.get()) != nullptr;
}

bool CourseLectureConfigurationModel::optionalEnabled() const {
    // Optional and multi lecture exclude each other: this switch is off for a multi lecture, and
    // multiLectureEnabled is off for an optional one. A negative id disables both.
    return !isMultiLecture() && _lecture->id >= 0;
}

bool CourseLectureConfigurationModel::multiLectureEnabled() const {
    return !_optional && _lecture->id >= 0;
}

std::int64_t CourseLectureConfigurationModel::storedSessionsPerWeek() const {
    return _lecture->sessionsPerWeek();
}

std::vector<CourseLectureConfigurationModel::SeminarEntry> CourseLectureConfigurationModel::seminarEntries() const {
    const S texts = S::of();
    // The entry without a value comes first, so index 0 means no seminar.
    std::vector<SeminarEntry> entries{{std::nullopt, texts.optionsPanelsNone()}};
    // Starts as true when the lecture has no seminar, which is what allows the value to be
    // dereferenced further down. With "Lab" stored and a school that lists "A" and "B", the
    // entries are none, "A", "B" and "Lab".
    bool listed = !_lecture->seminar().has_value();
    if (const auto school = _lecture->getSchool()) {
        for (const auto& name : school->seminars()) {
            entries.push_back({name, name});
            if (_lecture->seminar() == name) listed = true;
        }
    }
    // A seminar the school no longer lists (renamed elsewhere) stays visible as it is stored.
    if (!listed) entries.push_back({_lecture->seminar(), *_lecture->seminar()});
    return entries;
}

int CourseLectureConfigurationModel::selectedSeminar() const {
    // The index refers to the list that seminarEntries builds at this moment, so a list fetched
    // before a change may not fit it.
    const auto entries = seminarEntries();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].value == _lecture->seminar()) return static_cast<int>(index);
    }
    return 0;
}

bool CourseLectureConfigurationModel::showsDiverRole() const {
    const auto course = _lecture->getCourse();
    return course && !course->diversificationTopics().empty() && _lecture->id >= 0;
}

std::string CourseLectureConfigurationModel::_diverRoleSel() const {
    return rules::encodeDiverRole(*_lecture);
}

std::vector<course_lecture_rules::DiverRoleEntry> CourseLectureConfigurationModel::diverRoleEntries() const {
    const auto course = _lecture->getCourse();
    if (!course) return {};
    return rules::diverRoleEntries(S::of(), *course);
}

// ---- Edits ----

void CourseLectureConfigurationModel::_rebuild() {
    // After dispose the listeners are left alone, so edits that finish late can call this without
    // a check of their own.
    if (mounted()) notifyListeners();
}

void CourseLectureConfigurationModel::_touchSchool() {
    if (const auto& school = _environment->school()) school->notifyListeners();
}

void CourseLectureConfigurationModel::_showError(const std::string& text) {
    LogSink::write("CourseLectureConfigurationPanel: " + text);
    if (MessagesHook* messages = _host->messages()) messages->showError(text, std::nullopt);
}

void CourseLectureConfigurationModel::_broadcast(const std::string& entityType, const std::string& description) {
    // The record carries the id of the lecture held now; after a conversion that is the new one.
    _environment->broadcastChange(
        DataChange(ChangeType::updated, entityType, std::to_string(_lecture->id), {}, description));
}

void CourseLectureConfigurationModel::onNameChanged(const std::string& text) {
    // The text is kept as typed even when it is refused, so the field and its error belong
    // together while the lecture keeps its old name.
    _nameText = text;
    const auto course = _lecture->getCourse();
    _nameError = rules::nameProblem(S::of(), course.get(), _lecture.get(), text);
    if (_nameError) return;
    const std::string name = text::trim(text);
    // Compared after trimming, so blanks added around the stored name neither store nor notify
    // anything.
    if (name == _lecture->getName()) return;
    _lecture->setName(name);
    _touchSchool();
}

void CourseLectureConfigurationModel::onAliasChanged(const std::string& text) {
    _aliasText = text;
    std::optional<std::string> alias;
    // An empty field means no alias, so clearing it stores no value instead of an empty string.
    if (!text.empty()) alias = text;
    if (alias == _lecture->getAlias()) return;
    _lecture->setAlias(alias);
    _touchSchool();
}

void CourseLectureConfigurationModel::onSeminarChosen(const std::optional<std::string>& seminar) {
    if (seminar != _lecture->seminar()) {
        _lecture->setSeminar(seminar);
        _lecture->notifyListeners();
        _touchSchool();
    }
    // Runs for an unchanged choice as well, which brings the picker back in line with the stored
    // seminar.
    _rebuild();
}

Task<void> CourseLectureConfigurationModel::_showColorPicker() {
    // Keeps the model alive while the coroutine is suspended, even if the panel lets go of it
    // meanwhile.
    const auto self = shared_from_this();
    auto picking = _host->pickColour(_lecture->color());
    const std::optional<MVColor> chosen = co_await picking;
    // The panel may have been disposed while the picker was open; then the chosen colour is
    // dropped, just as when the user cancels.
    if (!chosen || !mounted()) co_return;
    _lecture->setColor(*chosen);
    _touchSchool();
    _rebuild();
}

void CourseLectureConfigurationModel::onSessionsPerWeekChanged(int count) {
    _sessionError.reset();
    try {
        // The lecture refuses a count below 0 or above its grid's slots before it stores anything.
        _lecture->setSessionsPerWeek(count);
        // A changed count resets the distribution to single sessions: 3 gives 1, 1, 1. This has to
        // follow setSessionsPerWeek, because a negative count would become a huge vector size in
        // the cast.
        const std::vector<std::int64_t> ones(static_cast<std::size_t>(count), 1);
        // Skipped when the lecture already holds this distribution, to avoid a needless update of
        // its sessions.
        if (_lecture->getDistribution() != ones) _lecture->updateDistribution(ones);
        _sessionsPerWeek = count;
        _selectedDistribution = rules::onesDistribution(count);
        _broadcast("courseLecture", "Sessions per week changed to " + std::to_string(count));
    } catch (const std::exception& error) {
        LogSink::write(std::string("CourseLectureConfigurationPanel: sessions per week refused: ") + error.what());
        // Both values are read back from the lecture, so the panel shows what it really holds,
        // whichever call threw.
        _sessionsPerWeek = static_cast<int>(_lecture->sessionsPerWeek());
        _selectedDistribution = rules::distributionText(*_lecture);
        _sessionError = error.what();
    }
    _rebuild();
}

void CourseLectureConfigurationModel::onDistributionChanged(const std::string& distribution) {
    _sessionError.reset();
    const int count = static_cast<int>(_lecture->sessionsPerWeek());
    // Checked before anything is stored, so a refused text leaves the lecture and its sessions alone.
    if (const auto problem = DistributionDropdownModel::_validateDistribution(S::of(), count, distribution)) {
        _sessionError = problem;
        _selectedDistribution = rules::distributionText(*_lecture);
        _rebuild();
        return;
    }
    try {
        std::vector<std::int64_t> lengths;
        for (const int length : DistributionGenerator::parseDistribution(distribution)) {
            // The lengths are collected in full before the lecture is touched, so a bad one in the
            // middle changes nothing.
            if (length < 1) throw ArgumentError("Invalid distribution format: " + distribution);
            lengths.push_back(length);
        }
        _selectedDistribution = distribution;
        _lecture->updateDistribution(lengths);
        _lecture->validateDistribution();
        _broadcast("courseLecture", "Distribution changed to " + distribution);
    } catch (const std::exception& error) {
        // The selection was already set to the new text, so it is taken from the lecture again. If
        // the exception came after updateDistribution, this shows whatever the lecture holds by
        // then.
        _selectedDistribution = rules::distributionText(*_lecture);
        _sessionError = error.what();
    }
    _rebuild();
}

void CourseLectureConfigurationModel::onOptionalChanged(bool value) {
    // Nothing is stored here; the rebuild makes the switch show the unchanged value again.
    if (!optionalEnabled()) {
        _rebuild();
        return;
    }
    _optional = value;
    if (_lecture->optional != value) {
        _lecture->optional = value;
        _lecture->notifyListeners();
        if (!value) {
            // A lecture that is no longer optional is taken by every group: those that had left
            // it get their sessions back.
            for (const auto& groupLecture : _lecture->groupLectures()) {
                // Group lectures that already take it are skipped, so their setter is not called
                // needlessly. Making a lecture optional leaves the groups' choices as they are.
                if (groupLecture && !groupLecture->isDoOptional()) groupLecture->setDoOptional(true);
            }
        }
        _touchSchool();
    }
    _rebuild();
}

Task<void> CourseLectureConfigurationModel::_handleMultiLectureToggle(bool value) {
    const auto self = shared_from_this();
    // The rebuild puts the switch back, as a lecture with a negative id cannot be converted.
    if (_lecture->id < 0) {
        _rebuild();
        co_return;
    }
    if (value) {
        co_await _convertToMultiLecture();
    } else {
        co_await _convertFromMultiLecture();
    }
}

void CourseLectureConfigurationModel::_adopt(const std::shared_ptr<CourseLecture>& fresh,
                                             const std::shared_ptr<CourseLecture>& old) {
    // The factory would otherwise hand out the old lecture's panels for the new one of the same id.
    PanelFactory::dropPanelsOf(*old);
    _lecture = fresh;
    // Must follow the assignment, since it reads from _lecture.
    _initControllers();
}

Task<void> CourseLectureConfigurationModel::_convertToMultiLecture() {
    const auto self = shared_from_this();
    const S texts = S::of();
    const auto course = _lecture->getCourse();
    if (!course) {
        _showError(texts.courseLecturePanelCannotConvertNoCourse());
        _rebuild();
        co_return;
    }
    LectureQuestion question = courseLectureConversionQuestion(texts, true, _lecture->getName());
    auto asking = _host->confirm(std::move(question));
    const bool confirmed = co_await asking;
    // Checked before the answer is used: once the model is disposed, even a confirmed conversion
    // does not run.
    if (!mounted()) co_return;
    if (!confirmed) {
        // The user has already flipped the switch, so a refusal needs a rebuild to show the
        // lecture's real kind.
        _rebuild();
        co_return;
    }
    // A reference of its own, because _adopt replaces _lecture and still needs the old lecture to
    // drop its panels.
    const auto old = _lecture;
    try {
        const auto fresh = LectureConversionService::convertToMultiLecture(old, course);
        // The course must return this very object for its id, not just some lecture with the same
        // id. Otherwise the throw skips _adopt, the model stays on the old lecture and the user
        // sees the failure message.
        if (!fresh || course->getLecture(fresh->id) != fresh) {
            throw StateError("the course did not take the converted lecture " + old->getName());
        }
        _adopt(fresh, old);
        // Selected only after _adopt has dropped the old panels, so that the selection does not
        // bring one of them back.
        _host->select(*_environment, "course_multi_lecture", fresh);
        if (MessagesHook* messages = _host->messages()) {
            messages->showInfo(texts.courseLecturePanelConvertedToMultiLecture(fresh->getName()), std::nullopt);
        }
    } catch (const std::exception& error) {
        _showError(texts.courseLecturePanelFailedConvertToMultiLecture(error.what()));
    }
    _rebuild();
}

Task<void> CourseLectureConfigurationModel::_convertFromMultiLecture() {
    const auto self = shared_from_this();
    const S texts = S::of();
    // The cast checks the kind and also keeps the old lecture alive after _adopt has replaced it.
    const auto multi = std::dynamic_pointer_cast<CourseMultiLecture>(_lecture);
    if (!multi) {
        _showError(texts.courseLecturePanelCannotConvertNotMultiLecture());
        _rebuild();
        co_return;
    }
    const auto course = _lecture->getCourse();
    if (!course) {
        _showError(texts.courseLecturePanelCannotConvertNoCourse());
        _rebuild();
        co_return;
    }
    LectureQuestion question = courseLectureConversionQuestion(texts, false, _lecture->getName());
    auto asking = _host->confirm(std::move(question));
    const bool confirmed = co_await asking;
    if (!mounted()) co_return;
    if (!confirmed) {
        _rebuild();
        co_return;
    }
    try {
        const auto fresh = LectureConversionService::convertFromMultiLecture(multi, course);
        // The same identity test as in the other direction; a failure leaves the multi lecture in
        // place in this model.
        if (!fresh || course->getLecture(fresh->id) != fresh) {
            throw StateError("the course did not take the converted lecture " + multi->getName());
        }
        _adopt(fresh, multi);
        _host->select(*_environment, "course_lecture", fresh);
        if (MessagesHook* messages = _host->messages()) {
            messages->showInfo(texts.courseLecturePanelConvertedToSimpleLecture(fresh->getName()), std::nullopt);
        }
    } catch (const std::exception& error) {
        _showError(texts.courseLecturePanelFailedConvertFromMultiLecture(error.what()));
    }
    // Reached after success and failure alike, so the switch ends up matching the lecture the
    // model now holds.
    _rebuild();
}

// value is taken by copy because it has to outlive the caller's string if the coroutine is
// suspended.
Task<void> CourseLectureConfigurationModel::_onDiverRoleChanged(std::string value) {
    const auto self = shared_from_this();
    const auto course = _lecture->getCourse();
    // An empty choice counts as "common", so it compares equal to the stored role of a common
    // lecture and nothing happens.
    if (value.empty()) value = "common";
    if (!course || value == _diverRoleSel()) co_return;
    const auto decoded = rules::decodeDiverRole(value);
    // Only a change that moves the lecture to the other side asks for confirmation; other changes
    // are applied at once.
    const bool moves = rules::movesSides(_lecture->diverRole, decoded.role);
    if (moves) {
        const S texts = S::of();
        const bool toMain = decoded.role == DiverRole::main;
        LectureQuestion question{texts.diverMoveTitle(), rules::diverMoveMessage(texts, toMain, _lecture->getName()),
                                 texts.ok()};
        auto asking = _host->confirm(std::move(question));
        const bool confirmed = co_await asking;
        if (!mounted()) co_return;
        if (!confirmed) {
            _rebuild();
            co_return;
        }
    }
    const auto lecture = _lecture;
    // The topic is passed on only for roles other than common; a common lecture gets none.
    course->setLectureDiverRole(lecture, decoded.role,
                                decoded.role == DiverRole::common ? std::optional<std::int64_t>() : decoded.topicId);
    // A move between sides is announced as a change of the "schedule", other role changes as one
    // of the lecture alone, so listeners can tell them apart by the entity type.
    _broadcast(moves ? "schedule" : "course_lecture", "Changed diversification role of " + lecture->getName());
    _rebuild();
}

}  // namespace morvalen
