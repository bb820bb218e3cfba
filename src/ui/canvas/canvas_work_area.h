#pragma once

#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/window_data_structures.h"
#include "utils/change_notifier.h"

namespace morvalen {

class CanvasSubWindow;
class GUIEnvironment;
class PanelSizePersistence;
class ScreenContext;
class ViewCollapse;

// The canvas of document windows: one container that gives each sub-window the allocation of
// its geometry and stacks them by the z-order, front-most on top. Its size reaches the window
// manager through a job posted after the allocation; when it is too small for several windows
// it reduces them to one after the frame.
class CanvasWorkArea : public Gtk::Container {
public:
    CanvasWorkArea(GUIEnvironment& gui, ScreenContext* context, std::shared_ptr<PanelSizePersistence> widths);
    ~CanvasWorkArea() override;

    // The sub-window of a window id, or null.
    CanvasSubWindow* subWindow(const std::string& id);
    // Ids of the sub-windows, back-most first (the order they are drawn in).
    std::vector<std::string> stackingOrder() const;
    // Brings the sub-windows in line with the GUI environment and the manager now.
    void sync();
    // Builds every sub-window anew (the language changed); geometry and stacking stay.
    void rebuildWindows();
    bool isCollapsing() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_remove(Gtk::Widget* widget) override;
    GType child_type_vfunc() const override { return G_TYPE_NONE; }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    // Allocates the sub-windows whose geometry changed (all of them when forced).
    void _placeChildren(bool force);
    void _restack();
    void _retire(std::unique_ptr<CanvasSubWindow> child);
    void _reportSize(CanvasSize size);
    void _scheduleCollapse();
    // Builds the sub-windows still waiting at the next frame's tick.
    void _openNextOnTick();
    // The toolkit redraws the whole container when a child is added to it; a sub-window just made
    // paints its own area when it is placed, so that redraw is let go (see _adopt).
    static void _queueDrawRegion(GtkWidget* widget, const cairo_region_t* region);
    void _adopt(CanvasSubWindow& child);
    bool _adopting = false;

    GUIEnvironment& _gui;
    ScreenContext* _context;
    std::shared_ptr<PanelSizePersistence> _widths;
    std::map<std::string, std::unique_ptr<CanvasSubWindow>> _subWindows;
    // Back-most first.
    std::vector<CanvasSubWindow*> _stack;
    std::vector<std::unique_ptr<CanvasSubWindow>> _retired;
    // The realized sub-windows in the order their windows were last stacked, back-most first.
    std::vector<CanvasSubWindow*> _raised;
    std::shared_ptr<ViewCollapse> _collapse;
    std::optional<CanvasSize> _pendingSize;
    std::int64_t _frameCounter() const;
    // The frame that draws a sub-window built now.
    std::int64_t _drawingFrame() const;
    // The frame that draws the last sub-window built.
    std::optional<std::int64_t> _openedInFrame;
    bool _inOpenTick = false;
    bool _mustWaitToOpen();
    std::string _lastOpened;
    // The frame that draws the last opened window's first content.
    std::optional<std::int64_t> _lastSettledInFrame;
    std::chrono::steady_clock::time_point _lastOpenedAt;
    guint _openTick = 0;
    Connection _guiConnection;
    Connection _canvasConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
