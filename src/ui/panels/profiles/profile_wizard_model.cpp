/*
 * Holds the state of the wizard that creates or edits one profile. load() takes the step
 * definitions and either fills them from the given profile or adds a new one to the school. Top
 * steps are the sections, and each can point to a content step that holds its inputs. Later
 * changes to inputs, sections or the name go through autoSave(), which writes to the profile at
 * once and broadcasts the change. Until there are steps and a profile, autoSave() does nothing.
 */
#include "ui/panels/profiles/profile_wizard_model.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// The whole text has to be the number: "12" and "-1" are read, while "12a", " 12", "+12", an empty
// text and a number too large for long long give nothing.
std::optional<long long> profileWizardReadInt(std::string_view text) {
    long long value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Hours as many digits as needed, ":" and two-digit minutes.
std::string profileWizardTimeText(const MVTime& time) {
    // 450 minutes become "7:30" and 5 minutes "0:05".
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", time.getDayMinute() / 60, time.getDayMinute() % 60);
    return text;
}

}  // namespace

// _editing is set from the member because the parameter has been moved from by then, so _profile
// has to be declared before _editing. It stays false after a new profile has been created, which
// keeps the "new" title.
ProfileWizardModel::ProfileWizardModel(DataEnvironment& environment, std::string profileType,
                                       std::shared_ptr<Profile> profile)
    : _environment(environment),
      _profileType(std::move(profileType)),
      _profile(std::move(profile)),
      _editing(_profile != nullptr) {}

void ProfileWizardModel::load(std::vector<WizardStep> steps) {
    // Steps that arrive while _mounted is false are dropped, so no profile is added to the school
    // for them.
    if (!_mounted) return;
    _steps = std::move(steps);
    if (_editing) {
        _applyInitialProfile();
    } else {
        _createNewProfile();
    }
    // Cleared before the callback runs, so that the callback finds the finished state.
    _isLoading = false;
    _rebuildNow();
}

// With "new" and "New 2" taken, the base "New" gives "New 3". The taken names are trimmed and
// lowercased, but the base is only lowercased, so it should come without outer spaces.
std::string ProfileWizardModel::uniqueName(const std::string& base, const std::vector<std::string>& taken) {
    std::set<std::string> names;
    for (const auto& name : taken) names.insert(text::toLower(text::trim(name)));
    const std::string lowered = text::toLower(base);
    if (!names.count(lowered)) return base;
    for (int n = 2;; ++n) {
        if (!names.count(lowered + " " + std::to_string(n))) return base + " " + std::to_string(n);
    }
}

// The profile joins the school as soon as the wizard loads, so leaving without typing anything
// still keeps it. Without a school, _profile stays null and later edits are not saved.
void ProfileWizardModel::_createNewProfile() {
    const auto& school = _environment.school();
    if (!school) return;
    const S texts = appStrings();
    std::vector<std::string> taken;
    if (_profileType == "LectureProfile") {
        for (const auto& profile : school->lectureProfiles()) taken.push_back(profile->getName());
        auto profile = std::make_shared<LectureProfile>(uniqueName(texts.profileWizardTitleNewLecture(), taken));
        _profile = profile;
        school->addLectureProfile(profile);
    } else {
        for (const auto& profile : school->professorProfiles()) taken.push_back(profile->getName());
        auto profile = std::make_shared<ProfessorProfile>(uniqueName(texts.profileWizardTitleNewProfessor(), taken));
        _profile = profile;
        school->addProfessorProfile(profile);
    }
    _profile->setSchool(school);
    _nameText = _profile->getName();
    // Only announces the new profile. autoSave() would also write the state of the sections into
    // it.
    _broadcast();
}

// Fills the inputs from the profile and switches on the sections that hold a real value. An input
// with a target reads the item of that class name; one with a field reads that key of the
// profile's JSON form. Inputs with no match keep the value from their definition.
void ProfileWizardModel::_applyInitialProfile() {
    if (!_profile) return;
    _nameText = _profile->getName();
    // Plain pointers into the profile, used only during this call. If two items share a class
    // name, the first one counts.
    std::unordered_map<std::string, ProfileItem*> items;
    for (const auto& item : _profile->items()) items.emplace(item->className(), item.get());
    const auto form = _profile->toJson();
    for (auto& step : _steps) {
        bool hasValue = false;
        for (auto& input : step.inputs) {
            if (input.target) {
                const auto found = items.find(*input.target);
                if (found == items.end()) continue;
                const ProfileValue value = found->second->getValue();
                if (const auto* time = std::get_if<MVTime>(&value)) {
                    input.value = profileWizardTimeText(*time);
                    // 23:59 is shown in the input but does not switch the section on; 7:30 does
                    // both.
                    if (time->getDayMinute() < 1439) hasValue = true;
                } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
                    input.value = std::to_string(*number);
                    // For an item 0 is a real setting and only negative numbers mean none. For a
                    // field, further down, 0 counts as none as well.
                    if (*number >= 0) hasValue = true;
                }
            } else if (input.field) {
                const auto found = form.find(*input.field);
                if (found == form.end() || found->is_null()) continue;
                if (found->is_number_integer()) {
                    const auto number = found->get<std::int64_t>();
                    input.value = std::to_string(number);
                    if (number > 0) hasValue = true;
                } else if (found->is_string()) {
                    const auto textValue = found->get<std::string>();
                    input.value = textValue;
                    const auto number = profileWizardReadInt(textValue);
                    // A text that is a number has to be above 0, so "0" and "-1" leave the section
                    // off. Other text, such as "08:00", switches it on unless it is empty.
                    if ((number && *number > 0) || (!number && !textValue.empty())) hasValue = true;
                }
            }
        }
        if (!hasValue) continue;
        // The values are in the content step, but the switch belongs to the section that points to
        // it, so the first top step with this id as its next one is looked up.
        for (const auto& top : _steps) {
            if (top.top && top.next == step.id) {
                _sectionEnabled[top.id] = true;
                break;
            }
        }
    }
}

// Gives positions in _steps, not ids. contentStep() takes such a position, whereas
// sectionEnabled() takes the step's id.
std::vector<std::size_t> ProfileWizardModel::topSteps() const {
    std::vector<std::size_t> tops;
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        if (_steps[i].top) tops.push_back(i);
    }
    return tops;
}

// The position is not checked, so it has to be valid. A next of -1 and an id that no step has both
// mean a section without content.
std::optional<std::size_t> ProfileWizardModel::contentStep(std::size_t top) const {
    const int next = _steps[top].next;
    if (next == -1) return std::nullopt;
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        if (_steps[i].id == next) return i;
    }
    return std::nullopt;
}

// A section that was never switched counts as off.
bool ProfileWizardModel::sectionEnabled(int id) const {
    const auto found = _sectionEnabled.find(id);
    return found != _sectionEnabled.end() && found->second;
}

// The callback runs before the profile is written. Switching off leaves the typed values in
// _steps, so after typing 3, off writes -1 to an integer item and on writes 3 again.
void ProfileWizardModel::setSectionEnabled(int id, bool enabled) {
    _sectionEnabled[id] = enabled;
    _rebuildNow();
    autoSave();
}

// A reference outside the steps is ignored. The text is stored even while its section is off, but
// reaches the profile only while the section is on.
void ProfileWizardModel::setInputValue(InputRef ref, std::string value) {
    if (ref.step >= _steps.size() || ref.input >= _steps[ref.step].inputs.size()) return;
    _steps[ref.step].inputs[ref.input].value = std::move(value);
    autoSave();
}

// _nameText keeps exactly what was typed, even nothing, while the profile gets the placeholder for
// an empty name. Text equal to the profile's present name causes no write and no broadcast.
void ProfileWizardModel::onNameChanged(std::string text) {
    _nameText = text;
    if (!_profile || text == _profile->getName()) return;
    _profile->setName(text.empty() ? appStrings().profileWizardUnnamedProfile() : text);
    autoSave();
}

// Writes every section that has content, not just the one that changed, so the profile matches the
// wizard after each call.
void ProfileWizardModel::autoSave() {
    if (_steps.empty() || !_profile) return;
    for (const std::size_t top : topSteps()) {
        const auto content = contentStep(top);
        if (!content) continue;
        const bool on = sectionEnabled(_steps[top].id);
        for (const auto& input : _steps[*content].inputs) {
            if (on) {
                // An input without a value leaves what the profile already holds.
                if (!input.value) continue;
                if (input.target) {
                    _profile->setValue(*input.target, *input.value);
                    // Setting the value is followed by enabling the item, which undoes the
                    // disabling done when the section was off.
                    for (const auto& item : _profile->items()) {
                        if (item->className() == *input.target) item->setEnabled(true);
                    }
                } else if (input.field) {
                    _profile->setValue(*input.field, *input.value);
                }
            } else if (input.target) {
                for (const auto& item : _profile->items()) {
                    if (item->className() != *input.target) continue;
                    // Loading reads -1 as no value, so the section stays off for this item next
                    // time. Items of other types keep their value and are only disabled.
                    if (item->getType() == ProfileValueType::integer) item->setValue(ProfileValue(std::int64_t{-1}));
                    item->setEnabled(false);
                }
            } else if (input.field && input.type == 0) {
                // A field has no enabled flag, so the value itself has to say that it is off.
                // Fields of another input type are left as they are.
                _profile->setValue(*input.field, "-1");
            }
        }
    }
    // Sent once, after all the writes, so listeners do not see a half-written profile. It is sent
    // even if no value differs.
    _broadcast();
}

void ProfileWizardModel::_broadcast() {
    _environment.broadcastChange(DataChange(ChangeType::updated, "profile"));
}

void ProfileWizardModel::_rebuildNow() {
    if (_rebuild) _rebuild();
}

std::string ProfileWizardModel::dialogTitle(const S& texts) const {
    if (_profileType == "LectureProfile")
        return _editing ? texts.profileWizardTitleEditLecture() : texts.profileWizardTitleNewLecture();
    return _editing ? texts.profileWizardTitleEditProfessor() : texts.profileWizardTitleNewProfessor();
}

// A known id gets its translated title even if the step brings a text of its own. Another id, say
// 7, uses the step's text, or failing that a title made from the number.
std::string ProfileWizardModel::sectionTitle(const S& texts, const WizardStep& step) {
    switch (step.id) {
        case 0:
            return texts.profileWizardLectureConsecutiveDays();
        case 1:
            return texts.profileWizardLectureAfternoonClass();
        case 2:
            return texts.profileWizardLectureMorningClass();
        case 3:
            return texts.profileWizardLectureDaysBetween();
        case 4:
            return texts.profileWizardLectureSessionDistance();
        case 20:
            return texts.profileWizardProfessorFreeTime();
        case 21:
            return texts.profileWizardProfessorAvailability();
        case 22:
            return texts.profileWizardProfessorSessions();
        case 23:
            return texts.profileWizardProfessorStayTime();
        default:
            break;
    }
    if (step.text) return *step.text;
    return texts.profileWizardSectionFallback(step.id);
}

std::string ProfileWizardModel::inputLabel(const S& texts, const WizardInput& input) {
    // Built once and shared by later calls. It stores member functions instead of finished texts,
    // so the labels follow the language of the S passed in.
    static const std::unordered_map<std::string, std::string (S::*)() const> labels = {
        {"MaxConsecutiveDaysItem", &S::profileWizardInputMaxConsecutiveDays},
        {"MaxAfternoonsItem", &S::profileWizardInputMaxAfternoons},
        {"MaxMorningsItem", &S::profileWizardInputMaxMornings},
        {"MinDaysBetweenSessionsItem", &S::profileWizardInputMinDaysBetween},
        {"SessionDistanceItem", &S::profileWizardInputSessionDistance},
        {"FreeAfternoonsItem", &S::profileWizardInputFreeAfternoons},
        {"FreeDaysItem", &S::profileWizardInputFreeDays},
        {"FreeMorningsItem", &S::profileWizardInputFreeMornings},
        {"MaxGapsItem", &S::profileWizardInputMaxGaps},
        {"MinGapsItem", &S::profileWizardInputMinGaps},
        {"MaxSessionsDayItem", &S::profileWizardInputMaxSessionsDay},
        {"MinSessionsDayItem", &S::profileWizardInputMinSessionsDay},
        {"MaxContinuousSessionsItem", &S::profileWizardInputMaxContinuousSessions},
        {"StayMaxItem", &S::profileWizardInputStayMax},
        {"StayMinItem", &S::profileWizardInputStayMin},
        {"MaxDailyStayItem", &S::profileWizardInputMaxDailyStay},
    };
    if (input.target) {
        const auto found = labels.find(*input.target);
        if (found != labels.end()) return (texts.*(found->second))();
    } else if (input.field && *input.field == "maxSessions") {
        return texts.profileWizardInputMaxSessionsWeek();
    }
    // Without a translated label, the definition's own text comes first, then the raw target or
    // field name, so an input that names either still gets a label.
    if (input.text) return *input.text;
    if (input.target) return *input.target;
    if (input.field) return *input.field;
    return texts.profileWizardUnknownField();
}

}  // namespace morvalen
