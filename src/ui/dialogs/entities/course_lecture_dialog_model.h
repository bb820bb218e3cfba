#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/entities/course_lecture_form_rules.h"

namespace morvalen {

class DataEnvironment;
class LecturePanelHost;

// The course-lecture dialog's state and its confirm action, GTK-free. Adding, it makes a new
// simple lecture linked to the course (the list adds it); editing, it changes the lecture in
// place: everything is checked before anything moves, the name goes through the lecture's own
// rename, and count and distribution are applied only when they changed.
class CourseLectureDialogModel : public std::enable_shared_from_this<CourseLectureDialogModel> {
public:
    static constexpr const char* lectureTypes[] = {"theory",   "lab",       "laboratory", "seminar",
                                                   "practice", "practical", "tutorial",   "workshop"};

    // How a confirm ended: the lecture to close with, or the dialog stays open (with the text of
    // the "Validation Error" dialog when the model refused a value).
    struct SaveOutcome {
        std::shared_ptr<CourseLecture> lecture;
        std::optional<std::string> validationError;
    };

    CourseLectureDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course,
                             std::shared_ptr<CourseLecture> lecture, std::shared_ptr<LecturePanelHost> host);

    bool editing() const noexcept { return _lecture != nullptr; }
    std::string title() const;
    std::string confirmLabel() const;
    std::string courseLine() const;

    const std::string& nameText() const noexcept { return _nameText; }
    void setNameText(std::string text) { _nameText = std::move(text); }
    const std::optional<std::string>& nameError() const noexcept { return _nameError; }
    const std::string& lectureType() const noexcept { return _lectureType; }
    // Nothing chosen counts as "theory".
    void setLectureType(std::string type);
    // "Theory", "Lab", …: the stored type with its first letter upper-cased.
    static std::string typeLabel(const std::string& type);
    int sessionsPerWeek() const noexcept { return _sessionsPerWeek; }
    int maxSessions() const noexcept { return _maxSessions; }
    // A new count resets the distribution to that many single-slot sessions.
    void chooseSessionsPerWeek(int count);
    const std::string& selectedDistribution() const noexcept { return _selectedDistribution; }
    void chooseDistribution(std::string distribution) { _selectedDistribution = std::move(distribution); }
    bool optional() const noexcept { return _optional; }
    void setOptional(bool value) { _optional = value; }
    bool active() const noexcept { return _active; }
    bool showsDiverRole() const;
    std::vector<course_lecture_rules::DiverRoleEntry> diverRoleEntries() const;
    const std::string& diverRoleSel() const noexcept { return _diverRoleSel; }
    // Nothing chosen counts as "common".
    void setDiverRole(std::string value);
    course_lecture_rules::DiverRoleValue _decodedRole() const;

    Task<SaveOutcome> _save();
    Task<bool> _confirmDiverMove(bool toMain);

private:
    // Throws what the lecture would throw for the count and the distribution, before any change.
    void _checkValues() const;

    DataEnvironment& _environment;
    std::shared_ptr<Course> _course;
    std::shared_ptr<CourseLecture> _lecture;
    std::shared_ptr<LecturePanelHost> _host;
    std::string _nameText;
    std::optional<std::string> _nameError;
    std::string _lectureType = "theory";
    int _sessionsPerWeek = 3;
    std::string _selectedDistribution = "1+1+1";
    int _maxSessions = 10;
    bool _active = true;
    bool _optional = false;
    std::string _diverRoleSel = "common";
};

}  // namespace morvalen
