#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class Professor;
class S;

// A teacher as a card of the stand-by panels: its key is its id in decimal, the form in which
// the model refers to teachers.
struct StandByTeacherCard {
    std::string key;
    std::string title;
    std::string subtitle;
};

// The four tabs of a stand-by duty. The panels are built without the duty, and a stand-by duty
// holds only its name, so nothing is read from it or written to it: what the user marks lives in
// the panel's state until the panel goes, and the school stays unchanged.

// "Candidates": the school's teachers with check boxes.
class StandByCandidatesModel : public PanelFlowModel {
public:
    using PanelFlowModel::PanelFlowModel;

    // The school's teachers in its order; "Unnamed Candidate" for one without a name, the
    // department as subtitle ("Candidate" when it has none).
    std::vector<StandByTeacherCard> candidates(const S& texts) const;
    bool isSelected(const std::string& key) const { return _selected.count(key) != 0; }
    void setSelected(const std::string& key, bool selected);
    // "2 selected".
    std::string selectedText(const S& texts) const;

private:
    std::set<std::string> _selected;
};

// "Time slots": the duty's time slots, none until a stand-by duty can hold them.
class StandByTimeSlotsModel : public PanelFlowModel {
public:
    struct Record {
        std::optional<std::string> day;
        std::optional<std::string> time;
    };

    using PanelFlowModel::PanelFlowModel;

    const std::vector<Record>& records() const noexcept { return _records; }
    // Adding asks for nothing yet, so the add controls are insensitive.
    static constexpr bool canAddTimeSlot = false;
    void removeTimeSlot(std::size_t index);
    // "0 time slots assigned".
    std::string subtitle(const S& texts) const;
    // "Time Slot 1" for index 0.
    static std::string cardTitle(std::size_t index, const S& texts);
    // day + ", " + time, each "Unknown" when missing.
    static std::string cardSubtitle(const Record& record, const S& texts);

private:
    std::vector<Record> _records;
};

// "Professors": the school's teachers as cards, one of them marked as the duty's teacher.
class StandByProfessorModel : public PanelFlowModel {
public:
    using PanelFlowModel::PanelFlowModel;

    // "Unnamed Professor" for a teacher without a name, the department as subtitle ("Professor" when
    // it has none).
    std::vector<StandByTeacherCard> professors(const S& texts) const;
    void assign(const std::string& key);
    const std::optional<std::string>& assignedKey() const noexcept { return _assigned; }
    // The first teacher whose key is the assigned one; none without one.
    std::shared_ptr<Professor> assignedProfessor() const;
    // "Assigned: Ana", or "No professor assigned".
    std::string subtitle(const S& texts) const;

private:
    std::optional<std::string> _assigned;
};

// "Timetable": the duty's stand-by sessions, none until a stand-by duty can hold them.
class StandByTimetableModel : public PanelFlowModel {
public:
    struct Record {
        std::optional<std::string> title;
        std::optional<std::string> day;
        std::optional<std::string> time;
    };

    using PanelFlowModel::PanelFlowModel;

    std::vector<Record> sessions() const { return {}; }
    void refresh() { _requestRebuild(); }
    // The title, else "Standby Session".
    static std::string cardTitle(const Record& record, const S& texts);
    static std::string cardSubtitle(const Record& record, const S& texts);
};

}  // namespace morvalen
