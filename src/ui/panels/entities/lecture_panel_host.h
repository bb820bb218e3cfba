#pragma once

#include <memory>
#include <optional>
#include <string>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "objects/mv_color.h"

namespace morvalen {

class DataEnvironment;
class MessagesHook;

// A yes-or-no question: "Cancel" answers false, the emphasised confirm button true, closing the
// dialog any other way false.
struct LectureQuestion {
    std::string title;
    std::string message;
    std::string confirmLabel;
    bool destructive = false;
    // Only the confirm button (an error to acknowledge); the answer is then always false.
    bool informOnly = false;
};

// What the lecture panels and dialogs ask of the screen, GTK-free so that tests answer it: the
// questions, the colour picker, the sub-lecture dialog, the user messages and the selection of
// the document window.
class LecturePanelHost {
public:
    virtual ~LecturePanelHost() = default;

    virtual Task<bool> confirm(LectureQuestion question) = 0;
    // The chosen colour, or none when the picker was cancelled.
    virtual Task<std::optional<MVColor>> pickColour(MVColor initial) = 0;
    // A new sub-lecture of the parent, or the given one renamed; null when cancelled.
    virtual Task<std::shared_ptr<CourseSubLecture>> subLectureDialog(std::shared_ptr<CourseMultiLecture> parent,
                                                                     std::shared_ptr<CourseSubLecture> subLecture) = 0;
    // Null where no messages panel is reachable.
    virtual MessagesHook* messages() = 0;
    // Makes the object the whole selection of the window that shows the document.
    virtual void select(const DataEnvironment& environment, const std::string& entityType,
                        const std::shared_ptr<MVObject>& entity) = 0;
};

}  // namespace morvalen
