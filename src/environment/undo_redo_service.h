#pragma once

#include <vector>

#include "utils/change_notifier.h"

namespace morvalen {

// The document's undo and redo stacks. Nothing adds entries yet; saving and restoring a back-up
// clear them.
class UndoRedoService : public ChangeNotifier {
public:
    struct UndoEntry {};

    const std::vector<UndoEntry>& undoStack() const noexcept { return _undoStack; }
    const std::vector<UndoEntry>& redoStack() const noexcept { return _redoStack; }

    // Empties both stacks and notifies.
    void clear() {
        _undoStack.clear();
        _redoStack.clear();
        notifyListeners();
    }

private:
    std::vector<UndoEntry> _undoStack;
    std::vector<UndoEntry> _redoStack;
};

}  // namespace morvalen
