/*
 * Answers the questions of the group lecture options page and carries out its changes on the
 * lecture. The queries accept a missing lecture and give false, an empty list or a disabled
 * dropdown. A change runs the lecture's setter inside _guarded and then asks for a rebuild, so the
 * page shows what the lecture really holds afterwards. Between start and dispose the lecture's own
 * notifications ask for the same rebuild.
 */
#include "ui/panels/options/group_lecture_options_form_model.h"

#include <exception>
#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/school.h"

namespace morvalen {
namespace {

// Turns a lookup that throws a standard exception into null, so callers treat it like an absent
// course lecture: no switch and no parent section.
std::shared_ptr<CourseLecture> formCourseLectureOf(const GroupLecture& lecture) {
    std::shared_ptr<CourseLecture> found;
    try {
        found = lecture.courseLecture();
    } catch (const std::exception&) {
    }
    return found;
}

}  // namespace

GroupLectureOptionsFormModel::GroupLectureOptionsFormModel(std::shared_ptr<DataEnvironment> environment,
                                                           std::shared_ptr<GroupLecture> lecture)
    : PanelFlowModel(std::move(environment)), _lecture(std::move(lecture)) {}

void GroupLectureOptionsFormModel::start() {
    // The listener holds a bare this, so the connection must not outlive the model; dispose cuts
    // it.
    if (_lecture) _listening = _lecture->addListener([this] { _requestRebuild(); });
}

void GroupLectureOptionsFormModel::dispose() {
    // Disconnected first, so that no notification asks for a rebuild while the base class is being
    // disposed.
    _listening.disconnect();
    PanelFlowModel::dispose();
}

bool GroupLectureOptionsFormModel::showsPerformSwitch() const {
    if (!_lecture) return false;
    const auto course = formCourseLectureOf(*_lecture);
    return course && course->optional;
}

bool GroupLectureOptionsFormModel::performs() const {
    return _lecture && _lecture->isDoOptional();
}

void GroupLectureOptionsFormModel::setPerforms(bool performs) {
    if (!_lecture) return;
    // Remembered so that the document is marked only for a real change: setting true on a lecture
    // that already performs gives true before and after, and marks nothing.
    const bool before = _lecture->isDoOptional();
    _guarded("Switching Perform Optional", [&] { _lecture->setDoOptional(performs); });
    // A multi-lecture's branches do not reach the document by themselves.
    if (_lecture->isDoOptional() != before && _environment) _environment->markAsChanged();
    // Asked for even when nothing changed, so that the switch falls back to the lecture's actual
    // state.
    _requestRebuild();
}

IdDropdown GroupLectureOptionsFormModel::profileRow(const S& texts) const {
    const auto school = this->school();
    std::vector<std::pair<std::int64_t, std::string>> profiles;
    if (school) {
        for (const auto& profile : school->lectureProfiles()) profiles.emplace_back(profile->id, profile->getName());
    }
    // Stays empty when there is no lecture or the lecture has no profile.
    std::optional<std::int64_t> current;
    if (_lecture) {
        _guarded("Reading the lecture profile", [&] {
            if (const auto profile = _lecture->getLectureProfile()) current = profile->id;
        });
    }
    auto dropdown = profileDropdown(profiles, current, texts);
    dropdown.enabled = _lecture != nullptr;
    return dropdown;
}

void GroupLectureOptionsFormModel::chooseProfile(const std::optional<std::int64_t>& profileId) {
    const auto school = this->school();
    if (!_lecture || !school) return;
    std::shared_ptr<LectureProfile> chosen;
    // An absent id leaves chosen null, which clears the profile. An id that is not among the
    // school's profiles returns early, so null reaches the setter only as a deliberate clearing.
    if (profileId) {
        for (const auto& profile : school->lectureProfiles()) {
            if (profile->id == *profileId) chosen = profile;
        }
        if (!chosen) return;
    }
    _guarded("Setting the lecture profile", [&] { _lecture->setLectureProfile(chosen); });
    _broadcast(_environment, "groupLecture", std::to_string(_lecture->id), "Assigned lecture profile");
    _requestRebuild();
}

std::vector<GroupLectureOptionsFormModel::InfoRow> GroupLectureOptionsFormModel::lectureInformation(
    const S& texts) const {
    if (!_lecture) return {};
    std::string name;
    _guarded("Reading the lecture's name", [&] { name = _lecture->getName(); });
    return {{texts.name(), name},
            {texts.groupLectureOptionsPanelActive(),
             _lecture->active() ? texts.groupLectureOptionsPanelYes() : texts.groupLectureOptionsPanelNo()}};
}

std::vector<GroupLectureOptionsFormModel::InfoRow> GroupLectureOptionsFormModel::parentLecture(const S& texts) const {
    if (!_lecture) return {};
    const auto course = formCourseLectureOf(*_lecture);
    // The empty list makes the page leave out the parent heading too.
    if (!course) return {};
    return {{texts.groupLectureOptionsPanelCourseLecture(), course->getName()},
            {texts.courseLectureDialogOptional(),
             course->optional ? texts.groupLectureOptionsPanelYes() : texts.groupLectureOptionsPanelNo()}};
}

}  // namespace morvalen
