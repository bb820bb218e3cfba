#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class LecturePanelHost;

// The sub-lectures tab of a course multi-lecture, GTK-free: the search, the busy flag while a
// dialog is open, and add, rename and delete through the multi-lecture's own operations. It
// notifies when the tab should be rebuilt, also when the multi-lecture changes elsewhere.
class CourseLectureSubLecturesModel : public ChangeNotifier,
                                      public std::enable_shared_from_this<CourseLectureSubLecturesModel> {
public:
    CourseLectureSubLecturesModel(std::shared_ptr<DataEnvironment> environment,
                                  std::shared_ptr<CourseMultiLecture> multiLecture,
                                  std::shared_ptr<LecturePanelHost> host);
    ~CourseLectureSubLecturesModel() override;

    void dispose();
    bool mounted() const { return *_mounted; }

    const std::shared_ptr<CourseMultiLecture>& multiLecture() const noexcept { return _multiLecture; }
    const std::string& searchText() const noexcept { return _searchText; }
    void setSearchText(std::string text);
    bool busy() const noexcept { return _busy; }
    // The sub-lectures in stored order; with a search text only those whose name holds it,
    // ignoring letter case.
    std::vector<std::shared_ptr<CourseSubLecture>> _getFilteredSubLectures() const;

    Task<void> _addSubLecture();
    Task<void> _editSubLecture(std::shared_ptr<CourseSubLecture> subLecture);
    Task<void> _deleteSubLecture(std::shared_ptr<CourseSubLecture> subLecture);

private:
    void _rebuild();
    void _setBusy(bool busy);
    void _touchSchool();

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<CourseMultiLecture> _multiLecture;
    std::shared_ptr<LecturePanelHost> _host;
    std::shared_ptr<bool> _mounted = std::make_shared<bool>(true);
    std::string _searchText;
    bool _busy = false;
    Connection _listening;
};

// One group's multi-lecture and its group sub-lectures, or one group sub-lecture: the
// "performed" switches. Notifies when the lecture or one of its branches changes.
class GroupSubLectureSwitches : public ChangeNotifier {
public:
    struct Row {
        std::shared_ptr<GroupSubLecture> subLecture;
        std::string name;
        bool performed = true;
        std::string subtitle;
    };

    GroupSubLectureSwitches(std::shared_ptr<DataEnvironment> environment,
                            std::shared_ptr<GroupMultiLecture> multiLecture);
    GroupSubLectureSwitches(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<GroupSubLecture> subLecture);

    // The multi-lecture's branches in stored order (the one sub-lecture for a single panel).
    std::vector<Row> rows() const;
    // Switching one off drops its teachers and rooms; the document counts as changed.
    void setPerformed(const std::shared_ptr<GroupSubLecture>& subLecture, bool performed);
    // The single panel's parent line: the multi-lecture's name, or "Not assigned".
    std::string parentName() const;

private:
    void _listen(ChangeNotifier& notifier);

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<GroupMultiLecture> _multiLecture;
    std::shared_ptr<GroupSubLecture> _subLecture;
    std::vector<Connection> _listening;
};

}  // namespace morvalen
