#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "objects/wish_change.h"
#include "ui/panels/panel_state.h"
#include "utils/change_notifier.h"

namespace morvalen {

class BoardDialogs;
class DataEnvironment;
class MVObject;
class TimeSlot;

// What the wishes panel shows, in this order of tests.
enum class WishesPanelShown { noTimeCollection, noWisher, editor };

// The rules of the wishes panel of one teacher, room, meeting or course lecture: which wish grid
// and time collection it edits, the selection (in the order cells were added), painting a value
// with undo and redo, copying from another object and a teacher's profile. GTK-free; the view
// draws what it says and forwards the user's gestures. User-interface thread only.
class WishesPanelModel : public std::enable_shared_from_this<WishesPanelModel> {
public:
    WishesPanelModel(DataEnvironment& environment, std::shared_ptr<MVObject> entity);
    ~WishesPanelModel();
    WishesPanelModel(const WishesPanelModel&) = delete;
    WishesPanelModel& operator=(const WishesPanelModel&) = delete;

    // Finds or makes the wisher and its collection and listens to both; the model is shown from
    // now on.
    void start();
    // Stops listening; the model is no longer shown.
    void dispose();
    bool mounted() const noexcept { return _mounted && *_mounted; }
    // Called after every change the view must redraw.
    void setRebuild(std::function<void()> rebuild) { _rebuild = std::move(rebuild); }

    const std::shared_ptr<MVObject>& entity() const noexcept { return _entity; }
    const std::shared_ptr<Wisher>& wisher() const noexcept { return _wisher; }
    const std::shared_ptr<TimeCollection>& timeCollection() const noexcept { return _timeCollection; }
    WishesPanelShown shown() const;
    // Grows with every change of the time collection (and of the entity): the grid's shape may differ.
    int shapeVersion() const noexcept { return _shapeVersion; }
    // The entity's name for the texts of the panel.
    std::string entityName() const;

    // ---- Selection ----

    const std::vector<CellPosition>& selection() const noexcept { return _selection; }
    bool isSelected(const CellPosition& cell) const { return _selected.count(cell) > 0; }
    bool isValidCell(int day, int slot) const;
    bool isWorkingSlot(int day, int slot) const;
    // A press on a cell. With Shift the cell toggles and no menu opens; without, an unselected cell
    // becomes the whole selection. Answers the value the menu checks when it is to open (the
    // pressed cell's own value), none when no menu opens.
    std::optional<std::int64_t> onCellClick(int day, int slot, bool isShiftHeld);
    void onDayHeaderClick(int day, bool isShiftHeld);
    void onTimeSlotClick(const TimeSlot& timeSlot, bool isShiftHeld);
    void onDragStart(int day, int slot);
    void onDragUpdate(int day, int slot);
    void onDragEnd();
    bool isDragging() const noexcept { return _dragging; }

    // ---- Editing ----

    // Writes the value into every selected cell as one undoable step; nothing without a selection.
    void applyWishValue(std::int64_t value);
    void undo();
    void redo();
    bool canUndo() const { return !_undoStack.empty(); }
    bool canRedo() const { return !_redoStack.empty(); }
    const std::vector<WishChange>& undoStack() const noexcept { return _undoStack; }
    const std::vector<WishChange>& redoStack() const noexcept { return _redoStack; }

    // "selectedCells": each selected cell as "day,slot", in selection order.
    PanelState captureState() const;
    void restoreState(const PanelState& state);

    // ---- Copy and profile ----

    // A teacher or a course lecture of any kind.
    bool canCopyWishes() const;
    bool supportsProfiles() const;
    // The objects wishes can be copied from: the other teachers, or the other course lectures on
    // the entity's own time collection (a lecture of another week grid would give cells of other times).
    std::vector<std::shared_ptr<MVObject>> copyCandidates() const;
    // "Course - Lecture" for a course lecture, else the name; "?" when nothing usable.
    static std::string wishSourceLabel(const MVObject& object);
    // The whole copy: picker, copy, record and result, checking after each wait that the panel is
    // still shown.
    Task<void> copyWishesFrom(std::shared_ptr<BoardDialogs> dialogs);
    // The teacher's profile (none clears it), with its change record.
    void onProfileChanged(const std::shared_ptr<ProfessorProfile>& profile);

private:
    void _initializeWisher();
    void _attach();
    void _detach();
    void _rebuildNow();
    void _notifyEntity();
    // The edit reaches the document: changed, validation stale.
    void _markDocumentChanged();
    void _select(std::vector<CellPosition> cells, bool add);
    void _clearSelection();
    void _onTimeCollectionChanged();

    DataEnvironment& _environment;
    std::shared_ptr<MVObject> _entity;
    std::shared_ptr<Wisher> _wisher;
    std::shared_ptr<TimeCollection> _timeCollection;
    Connection _wisherConnection;
    Connection _collectionConnection;
    std::vector<CellPosition> _selection;
    std::unordered_set<CellPosition> _selected;
    std::vector<WishChange> _undoStack;
    std::vector<WishChange> _redoStack;
    std::optional<CellPosition> _dragStart;
    bool _dragging = false;
    int _shapeVersion = 0;
    std::shared_ptr<bool> _mounted = std::make_shared<bool>(false);
    std::function<void()> _rebuild;
};

}  // namespace morvalen
