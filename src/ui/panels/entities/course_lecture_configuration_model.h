#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/entities/course_lecture_form_rules.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class LecturePanelHost;

// The rules of the course-lecture configuration panel, GTK-free: the values its controls show
// and what each edit writes. It notifies when the panel should be rebuilt; the view posts the
// rebuild. Edits go through the lecture's and the course's own operations; those that send no
// change record end with the school notifying, so the document counts as changed.
class CourseLectureConfigurationModel : public ChangeNotifier,
                                        public std::enable_shared_from_this<CourseLectureConfigurationModel> {
public:
    struct SeminarEntry {
        std::optional<std::string> value;  // none: "(None)"
        std::string label;
    };

    CourseLectureConfigurationModel(std::shared_ptr<DataEnvironment> environment,
                                    std::shared_ptr<CourseLecture> lecture, std::shared_ptr<LecturePanelHost> host);
    ~CourseLectureConfigurationModel() override;

    // Reads every value afresh from the lecture (after a conversion, of the new lecture).
    void _initControllers();
    // Ends the model's life on screen: later answers of dialogs change nothing and rebuild nothing.
    void dispose();
    bool mounted() const { return *_mounted; }

    const std::shared_ptr<CourseLecture>& lecture() const noexcept { return _lecture; }
    const std::string& nameText() const noexcept { return _nameText; }
    const std::string& aliasText() const noexcept { return _aliasText; }
    // The refusal under the name field ("Please enter a lecture name", a duplicate), or none.
    const std::optional<std::string>& nameError() const noexcept { return _nameError; }
    int sessionsPerWeek() const noexcept { return _sessionsPerWeek; }
    int maxSessions() const noexcept { return _maxSessions; }
    const std::string& selectedDistribution() const noexcept { return _selectedDistribution; }
    // A refused count or distribution, shown under the pickers until the next edit.
    const std::optional<std::string>& sessionError() const noexcept { return _sessionError; }
    bool optional() const noexcept { return _optional; }
    bool isMultiLecture() const;
    // Neither box for the Lunch and Break pseudo-lectures; Optional not for a multi-lecture,
    // MultiLecture not while the lecture is optional.
    bool optionalEnabled() const;
    bool multiLectureEnabled() const;
    std::int64_t storedSessionsPerWeek() const;

    std::vector<SeminarEntry> seminarEntries() const;
    int selectedSeminar() const;

    // Only in a course with topics and for a lecture with an id of 0 or more.
    bool showsDiverRole() const;
    std::string _diverRoleSel() const;
    std::vector<course_lecture_rules::DiverRoleEntry> diverRoleEntries() const;

    // ---- Edits ----

    void onNameChanged(const std::string& text);
    void onAliasChanged(const std::string& text);
    void onSeminarChosen(const std::optional<std::string>& seminar);
    Task<void> _showColorPicker();
    void onSessionsPerWeekChanged(int count);
    void onDistributionChanged(const std::string& distribution);
    void onOptionalChanged(bool value);
    Task<void> _handleMultiLectureToggle(bool value);
    Task<void> _onDiverRoleChanged(std::string value);

private:
    Task<void> _convertToMultiLecture();
    Task<void> _convertFromMultiLecture();
    // Replaces the lecture shown after a conversion and drops the panels of the old one.
    void _adopt(const std::shared_ptr<CourseLecture>& fresh, const std::shared_ptr<CourseLecture>& old);
    void _rebuild();
    void _touchSchool();
    void _showError(const std::string& text);
    void _broadcast(const std::string& entityType, const std::string& description);

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<CourseLecture> _lecture;
    std::shared_ptr<LecturePanelHost> _host;
    std::shared_ptr<bool> _mounted = std::make_shared<bool>(true);
    std::string _nameText;
    std::string _aliasText;
    std::optional<std::string> _nameError;
    int _sessionsPerWeek = 0;
    std::string _selectedDistribution;
    std::optional<std::string> _sessionError;
    int _maxSessions = 10;
    bool _optional = false;
};

}  // namespace morvalen
