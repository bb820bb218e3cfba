/*
 * Turns the school's teachers and the marks kept in the panel into the texts that the stand-by
 * pages show. The candidate and the professor list share one reader and differ in their fallback
 * words. Each method that changes something alters the model's own field and then calls
 * _requestRebuild(), so that the page is drawn again; nothing is written to the school.
 */
#include "ui/panels/entities/stand_by_panels_model.h"

#include <exception>
#include <utility>

#include "generated/s.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// A teacher whose department cannot be read is subtitled with the panel's word for its cards.
std::vector<StandByTeacherCard> standByTeacherCards(const std::shared_ptr<School>& school, const std::string& unnamed,
                                                    const std::string& noDepartment) {
    // Without a school the list stays empty, which makes the page show its empty state.
    std::vector<StandByTeacherCard> cards;
    if (!school) return cards;
    try {
        for (const auto& professor : school->professors()) {
            if (!professor) continue;
            const std::string name = professor->getName();
            const std::string department = text::trim(professor->department());
            // A teacher with id 17, no name and a department of blanks becomes the card {"17",
            // unnamed, noDepartment}.
            cards.push_back({std::to_string(professor->id), name.empty() ? unnamed : name,
                             department.empty() ? noDepartment : department});
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Stand-by panels: reading the teachers failed: ") + error.what());
        // Drops the cards read before the failure, so the page shows either the full list or none.
        cards.clear();
    }
    return cards;
}

std::string standByDayAndTime(const std::optional<std::string>& day, const std::optional<std::string>& time,
                              const S& texts) {
    return day.value_or(texts.specializedPanelsUnknown()) + ", " + time.value_or(texts.specializedPanelsUnknown());
}

}  // namespace

std::vector<StandByTeacherCard> StandByCandidatesModel::candidates(const S& texts) const {
    return standByTeacherCards(school(), texts.specializedPanelsUnnamedCandidate(), texts.specializedPanelsCandidate());
}

void StandByCandidatesModel::setSelected(const std::string& key, bool selected) {
    if (selected) {
        _selected.insert(key);
    } else {
        _selected.erase(key);
    }
    _requestRebuild();
}

std::string StandByCandidatesModel::selectedText(const S& texts) const {
    return texts.specializedPanelsSelectedCount(static_cast<long long>(_selected.size()));
}

void StandByTimeSlotsModel::removeTimeSlot(std::size_t index) {
    // Ignores an index that no longer exists, without a rebuild.
    if (index >= _records.size()) return;
    // Later records move down by one, and titles come from positions: after index 0 of three is
    // removed, the former "Time Slot 2" is titled "Time Slot 1".
    _records.erase(_records.begin() + static_cast<std::ptrdiff_t>(index));
    _requestRebuild();
}

std::string StandByTimeSlotsModel::subtitle(const S& texts) const {
    return texts.specializedPanelsTimeSlotsAssigned(static_cast<long long>(_records.size()));
}

std::string StandByTimeSlotsModel::cardTitle(std::size_t index, const S& texts) {
    return texts.specializedPanelsTimeSlotNumber(static_cast<long long>(index + 1));
}

std::string StandByTimeSlotsModel::cardSubtitle(const Record& record, const S& texts) {
    return standByDayAndTime(record.day, record.time, texts);
}

std::vector<StandByTeacherCard> StandByProfessorModel::professors(const S& texts) const {
    return standByTeacherCards(school(), texts.specializedPanelsUnnamedProfessor(), texts.specializedPanelsProfessor());
}

void StandByProfessorModel::assign(const std::string& key) {
    _assigned = key;
    _requestRebuild();
}

std::shared_ptr<Professor> StandByProfessorModel::assignedProfessor() const {
    const auto school = this->school();
    if (!_assigned || !school) return nullptr;
    // The key is looked up on each call and no pointer is kept, so a teacher who is no longer in
    // the school yields null and the subtitle falls back to "No professor assigned".
    for (const auto& professor : school->professors()) {
        if (professor && std::to_string(professor->id) == *_assigned) return professor;
    }
    return nullptr;
}

std::string StandByProfessorModel::subtitle(const S& texts) const {
    const auto professor = assignedProfessor();
    return professor ? texts.specializedPanelsAssignedTo(professor->getName())
                     : texts.specializedPanelsNoProfessorAssigned();
}

std::string StandByTimetableModel::cardTitle(const Record& record, const S& texts) {
    return record.title.value_or(texts.specializedPanelsStandbySession());
}

std::string StandByTimetableModel::cardSubtitle(const Record& record, const S& texts) {
    return standByDayAndTime(record.day, record.time, texts);
}

}  // namespace morvalen
