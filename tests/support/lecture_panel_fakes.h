#pragma once

// What the course-lecture panel and dialog tests share: a host that answers the panels'
// questions as the test says and records what they show, and the demo school in English.

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "support/document_testing.h"
#include "ui/panels/entities/lecture_panel_host.h"
#include "utils/text.h"

namespace morvalen::lecture_testing {

class FakeLecturePanelHost : public LecturePanelHost {
public:
    // Answers of the questions in turn; an empty queue answers no.
    std::deque<bool> answers;
    std::vector<LectureQuestion> asked;
    std::optional<MVColor> colour;
    std::vector<MVColor> colourAskedWith;
    // The sub-lecture dialog's answer (null: cancelled); by default it cancels.
    std::function<std::shared_ptr<CourseSubLecture>(std::shared_ptr<CourseMultiLecture>,
                                                    std::shared_ptr<CourseSubLecture>)>
        subLectureAnswer;
    int subLectureDialogs = 0;
    document_testing::FakeMessages shownMessages;
    std::vector<std::pair<std::string, std::shared_ptr<MVObject>>> selections;

    Task<bool> confirm(LectureQuestion question) override {
        asked.push_back(question);
        bool answer = false;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    Task<std::optional<MVColor>> pickColour(MVColor initial) override {
        colourAskedWith.push_back(initial);
        co_return colour;
    }
    Task<std::shared_ptr<CourseSubLecture>> subLectureDialog(std::shared_ptr<CourseMultiLecture> parent,
                                                             std::shared_ptr<CourseSubLecture> subLecture) override {
        ++subLectureDialogs;
        if (!subLectureAnswer) co_return nullptr;
        co_return subLectureAnswer(std::move(parent), std::move(subLecture));
    }
    MessagesHook* messages() override { return &shownMessages; }
    void select(const DataEnvironment&, const std::string& entityType,
                const std::shared_ptr<MVObject>& entity) override {
        selections.emplace_back(entityType, entity);
    }
};

// The shipped demo school with its names in English.
inline std::shared_ptr<School> demoLectureSchool() {
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto document = parseDocumentText(DemoSchool::localise(text.str(), appStrings()));
    return ApplicationFactory::createSchoolFromJson(document.at("school"));
}

inline std::shared_ptr<Course> courseNamed(const School& school, const std::string& name) {
    for (const auto& course : school.courses()) {
        if (course->getName() == name) return course;
    }
    return nullptr;
}

inline std::shared_ptr<CourseLecture> lectureNamed(const Course& course, const std::string& name) {
    for (const auto& lecture : course.courseLectures()) {
        if (lecture->getName() == name) return lecture;
    }
    return nullptr;
}

}  // namespace morvalen::lecture_testing
