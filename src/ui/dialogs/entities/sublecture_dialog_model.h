#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objects/model_fwd.h"

namespace morvalen {

class S;

// The sub-lecture dialog's rules, GTK-free: its title and buttons, the one required name and
// what confirming writes. Adding makes a sub-lecture that takes its parent's sessions per week,
// colour and course; renaming renames the given one (which then takes the parent's count when it
// has none).
class SubLectureDialogModel {
public:
    SubLectureDialogModel(std::shared_ptr<CourseMultiLecture> parent, std::shared_ptr<CourseSubLecture> subLecture);

    bool editing() const noexcept { return _subLecture != nullptr; }
    std::string title(const S& texts) const;
    std::string confirmLabel(const S& texts) const;
    // The name field's first text.
    std::string initialName() const;
    // The refusal of the name field after the last confirm, or none.
    const std::optional<std::string>& error() const noexcept { return _error; }

    // The dialog's answer for the name field's text; null (with error() set) when it is refused.
    std::shared_ptr<CourseSubLecture> _save(const std::string& nameText);

private:
    std::shared_ptr<CourseMultiLecture> _parent;
    std::shared_ptr<CourseSubLecture> _subLecture;
    std::optional<std::string> _error;
};

}  // namespace morvalen
