#pragma once

// What the headless tests of the options, groupings and optional-lecture panels share: a document
// over a school, answered dialogs, recorded snack bars, and the records the document received.

#include <memory>
#include <string>
#include <vector>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "support/document_testing.h"
#include "support/fake_panel_dialogs.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen::testing {

struct OptionsPanelFixture {
    ManualExecutor executor;
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<FakePanelDialogs> dialogs = std::make_shared<FakePanelDialogs>(executor);
    document_testing::FakeMessages messages;

    explicit OptionsPanelFixture(std::shared_ptr<School> given = nullptr)
        : school(given ? std::move(given) : School::create("Options school")),
          environment(std::make_shared<DataEnvironment>(executor, "options.mvx", school)) {}
    ~OptionsPanelFixture() { environment->dispose(); }

    // The model's dialogs and snack bars are this fixture's.
    template <typename Model>
    std::shared_ptr<Model> wire(std::shared_ptr<Model> model) {
        model->setDialogs(dialogs);
        model->setMessages(&messages);
        model->start();
        return model;
    }

    // Runs the flow to its end (its dialogs answer from the queues).
    void run(Task<void> flow) { awaitDone(std::move(flow)); }
    void awaitDone(Task<void> flow) {
        bool done = false;
        startTask(std::move(flow), [&done](TaskOutcome<void> outcome) {
            outcome.value();
            done = true;
        });
        executor.runUntilIdle();
        if (!done) throw std::runtime_error("the flow is still waiting");
    }

    // Each record as "entityType | entityId | description".
    std::vector<std::string> records() const {
        std::vector<std::string> lines;
        for (const auto& change : environment->changeHistory()) {
            lines.push_back(change.entityType() + " | " + change.entityId().value_or("-") + " | " +
                            change.description().value_or("-"));
        }
        return lines;
    }

    // How often the model asked its view to rebuild, once the executor ran.
    static int countRebuilds(PanelFlowModel& model, ManualExecutor& executor, const std::function<void()>& action) {
        int count = 0;
        auto connection = model.addListener([&count] { ++count; });
        action();
        executor.runUntilIdle();
        return count;
    }
};

// Course "Secondary 1" with the normal groups A, B and C and the simple lecture Maths (two
// sessions a week), without lunch and break.
inline std::shared_ptr<Course> addOptionsCourse(School& school,
                                                const std::vector<std::string>& groups = {"A", "B", "C"},
                                                const std::string& name = "Secondary 1") {
    school.generateBreakSessions = false;
    school.generateLunchSessions = false;
    auto course = school.addCourse(std::make_shared<Course>(name));
    auto maths = std::make_shared<CourseSimpleLecture>("Maths");
    course->addLecture(maths);
    maths->setSessionsPerWeek(2);
    for (const auto& group : groups) course->addGroup(std::make_shared<StudentGroup>(group));
    return course;
}

}  // namespace morvalen::testing
