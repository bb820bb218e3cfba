// The course-lecture panel's edits on a lecture that 40 groups take: one keystroke in the name
// field with the school tree's refresh that its notification brings (the tree is refreshed on
// every document notification, so a keystroke must stay inside a frame), a distribution change
// (every group's sessions rebuilt) and a conversion to a multi-lecture and back. Prints the
// median of repeated runs in milliseconds beside the budget at rest, and how many notifications
// one distribution change sends and how many tree refreshes they bring. Run it pinned to two
// cores (taskset -c 0,1) beside the machine's load.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_figures.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/messages_hook.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "ui/panels/entities/course_lecture_configuration_model.h"
#include "ui/panels/entities/lecture_panel_host.h"
#include "ui/widgets/school_tree_model.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

class SilentMessages : public MessagesHook {
public:
    void showSuccess(const std::string&, const std::optional<std::string>&) override {}
    void showInfo(const std::string&, const std::optional<std::string>&) override {}
    void showWarning(const std::string&, const std::optional<std::string>&) override {}
    void showError(const std::string&, const std::optional<std::string>&) override {}
};

// Says yes to every question and asks the screen for nothing else.
class AgreeingHost : public LecturePanelHost {
public:
    Task<bool> confirm(LectureQuestion) override { co_return true; }
    Task<std::optional<MVColor>> pickColour(MVColor) override { co_return std::nullopt; }
    Task<std::shared_ptr<CourseSubLecture>> subLectureDialog(std::shared_ptr<CourseMultiLecture>,
                                                             std::shared_ptr<CourseSubLecture>) override {
        co_return nullptr;
    }
    MessagesHook* messages() override { return &_messages; }
    void select(const DataEnvironment&, const std::string&, const std::shared_ptr<MVObject>&) override {}

private:
    SilentMessages _messages;
};

void runToEnd(ManualExecutor& executor, Task<void> task) {
    bool done = false;
    startTask(std::move(task), [&done](TaskOutcome<void>) { done = true; });
    executor.runUntil([&done] { return done; });
}

// At rest, so that a busy machine still draws the frame within 16 ms.
constexpr double restBudgetMs = 12.0;

}  // namespace

int main() {
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    auto school = School::create();
    auto course = school->addCourse(std::make_shared<Course>("Year 1"));
    course->setTimeCollection(school->getTimeCollections().front());
    for (int index = 0; index < 40; ++index) {
        course->addGroup(std::make_shared<StudentGroup>("Group " + std::to_string(index + 1)));
    }
    auto lecture = std::make_shared<CourseSimpleLecture>("Mathematics");
    course->addLecture(lecture);
    lecture->setSessionsPerWeek(4);
    auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
    const std::size_t groups = lecture->groupLectures().size();

    SchoolTreeModel tree(executor);
    SchoolTreeInputs inputs;
    inputs.school = school;
    inputs.selectedEntityType = "course_lecture";
    inputs.selectedEntities = {lecture};
    tree.setInputs(inputs);
    tree.expandAll();
    // As the document window does: the document's notifications are counted, each asks the tree
    // for new inputs, and the tree takes them and redraws once at the next frame (here, once the
    // step's turns of the loop are over), however many came in between.
    std::size_t notifications = 0;
    std::size_t refreshes = 0;
    auto refreshing = environment->addListener([&] {
        ++notifications;
        tree.requestInputs([&] { return inputs; });
    });
    const auto frame = [&] {
        if (!tree.redrawDue()) return;
        ++refreshes;
        tree.redraw();
    };

    auto host = std::make_shared<AgreeingHost>();
    auto model = std::make_shared<CourseLectureConfigurationModel>(environment, lecture, host);
    // Each figure is the median of three rounds, each the median of its runs.
    const auto rounds = [](int runs, const std::function<void()>& body, const std::function<void()>& setUp = {}) {
        std::vector<double> values;
        for (int round = 0; round < 3; ++round) {
            if (setUp) setUp();
            values.push_back(bench::medianMilliseconds(runs, body));
        }
        return std::make_pair(bench::median(values), values);
    };
    const auto show = [](const char* what, const std::pair<double, std::vector<double>>& figure, double budget) {
        std::printf("  %-44s %6.2f ms (budget %.0f ms at rest: %s; rounds %.2f, %.2f, %.2f)\n", what, figure.first,
                    budget, figure.first <= budget ? "within" : "OVER", figure.second[0], figure.second[1],
                    figure.second[2]);
    };
    int keystroke = 0;
    const auto name = rounds(41, [&] {
        model->onNameChanged("Mathematics " + std::to_string(++keystroke));
        executor.runUntilIdle();
        frame();
    });
    bool alternate = false;
    notifications = 0;
    refreshes = 0;
    // Every round starts from four single sessions, so each times the same changes.
    std::size_t untimed = 0;
    std::size_t untimedRefreshes = 0;
    const auto distribution = rounds(
        21,
        [&] {
            alternate = !alternate;
            model->onDistributionChanged(alternate ? "2+2" : "1+1+1+1");
            executor.runUntilIdle();
            frame();
        },
        [&] {
            const std::size_t before = notifications;
            const std::size_t refreshesBefore = refreshes;
            model->onDistributionChanged("1+1+1+1");
            executor.runUntilIdle();
            frame();
            untimed += notifications - before;
            untimedRefreshes += refreshes - refreshesBefore;
            alternate = false;
        });
    const double distributionNotifications = static_cast<double>(notifications - untimed) / 63.0;
    const double distributionRefreshes = static_cast<double>(refreshes - untimedRefreshes) / 63.0;
    const auto conversion = rounds(11, [&] {
        runToEnd(executor, model->_handleMultiLectureToggle(true));
        frame();
        runToEnd(executor, model->_handleMultiLectureToggle(false));
        frame();
    });
    std::printf("course lecture panel, one lecture of %zu groups, median of 3 rounds:\n", groups);
    show("name keystroke with tree refresh", name, restBudgetMs);
    show("distribution change", distribution, restBudgetMs);
    std::printf("  (one distribution change: %.0f notifications, %.0f tree refreshes)\n", distributionNotifications,
                distributionRefreshes);
    std::printf("  %-44s %6.2f ms (%.2f ms each way)\n", "conversion to a multi-lecture and back", conversion.first,
                conversion.first / 2);
    return 0;
}
