/*
 * Decides what the sub-lecture form displays and what confirming it writes, without touching a
 * widget. The presence of a sub-lecture selects between editing and adding, and _save() either
 * records an error and returns null or returns the object it created or changed.
 */
#include "ui/dialogs/entities/sublecture_dialog_model.h"

#include "generated/s.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "utils/text.h"

namespace morvalen {

SubLectureDialogModel::SubLectureDialogModel(std::shared_ptr<CourseMultiLecture> parent,
                                             std::shared_ptr<CourseSubLecture> subLecture)
    : _parent(std::move(parent)), _subLecture(std::move(subLecture)) {}

std::string SubLectureDialogModel::title(const S& texts) const {
    return editing() ? texts.sublectureDialogEditTitle() : texts.sublectureDialogAddTitle();
}

std::string SubLectureDialogModel::confirmLabel(const S& texts) const {
    return editing() ? texts.save() : texts.add();
}

std::string SubLectureDialogModel::initialName() const {
    return editing() ? _subLecture->getName() : std::string();
}

// The name is trimmed first, so "  Lab " is stored as "Lab" and a text of blanks is refused like
// an empty one. A refusal returns before anything is written to the sub-lecture.
std::shared_ptr<CourseSubLecture> SubLectureDialogModel::_save(const std::string& nameText) {
    const std::string name = text::trim(nameText);
    if (name.empty()) {
        _error = S::of().sublectureDialogNameRequired();
        return nullptr;
    }
    _error.reset();
    // The new object copies the parent's values at this moment; nothing here adds it to the
    // parent.
    if (!editing()) {
        auto fresh = std::make_shared<CourseSubLecture>(name);
        fresh->setSessionsPerWeek(_parent->sessionsPerWeek());
        fresh->setColor(_parent->color());
        fresh->setCourse(_parent->getCourse());
        return fresh;
    }
    _subLecture->setName(name);
    // Zero counts as not set, so a sub-lecture with 2 sessions keeps its 2 and one with 0 takes
    // the parent's number.
    if (_subLecture->sessionsPerWeek() == 0) _subLecture->setSessionsPerWeek(_parent->sessionsPerWeek());
    return _subLecture;
}

}  // namespace morvalen
