#pragma once

#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "environment/window_data_structures.h"
#include "ui/canvas/pointer_deltas.h"
#include "utils/change_notifier.h"

namespace morvalen {

class CanvasWindowManager;
class DocumentWindow;
class DocumentWindowContent;
class GUIEnvironment;
class PanelSizePersistence;
class ScreenContext;

// One document window on the canvas: a frame with a 40-pixel title bar (the window's title,
// maximise or restore, close) above the window's content, and, while the window is not
// maximised, eight transparent 8-pixel resize handles over its edges and corners. A press in
// the content makes the window active without raising it; dragging the title bar raises and
// moves it. The widget lives as long as its document window is on the canvas.
class CanvasSubWindow : public Gtk::EventBox {
public:
    CanvasSubWindow(std::shared_ptr<DocumentWindow> window, GUIEnvironment& gui, ScreenContext* context,
                    std::shared_ptr<PanelSizePersistence> widths);
    ~CanvasSubWindow() override;

    const std::shared_ptr<DocumentWindow>& documentWindow() const noexcept { return _window; }
    const std::string& id() const noexcept { return _id; }
    // Re-reads the geometry's maximised flag, the active flag and the compact canvas.
    void refresh();
    std::string title() const;

    Gtk::Widget& titleBar() { return _titleBar; }
    Gtk::Button& maximizeButton() { return _maximize; }
    Gtk::Button& closeButton() { return _close; }
    DocumentWindowContent& content() { return *_content; }
    Gtk::Widget& resizeHandle(ResizeEdge edge);
    bool handlesShown() const;

    // Measures and allocates what changed inside the window at the window's own allocation, so
    // that the next frame finds it laid out and only draws it.
    void layOutNow();

    // The title bar's drag, as its gesture reports it (the bench drives these too).
    void beginTitleDrag(CanvasPoint pointer);
    void titleDragBy(CanvasPoint delta);
    void endTitleDrag();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    class EdgeHandle;
    class Layers;

    void _refreshTitle();
    void _raiseHandles();
    void _watchSchool();
    void _scheduleLayOut();

    std::shared_ptr<DocumentWindow> _window;
    std::string _id;
    GUIEnvironment& _gui;
    CanvasWindowManager& _canvas;
    ScreenContext* _context;
    // Drawn, not styled: a style class on this widget would restyle and lay out all it holds.
    bool _shownActive = false;
    // The window's active flag as of its last notice.
    bool _seenActive = false;
    Layers* _layers = nullptr;
    Gtk::Box _frame{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox _titleBar;
    Gtk::Box _titleRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label _title;
    Gtk::Button _maximize;
    Gtk::Image _maximizeIcon;
    Gtk::Button _close;
    Gtk::Image _closeIcon;
    std::unique_ptr<DocumentWindowContent> _content;
    std::array<EdgeHandle*, 8> _handles{};
    Glib::RefPtr<Gtk::GestureMultiPress> _contentPress;
    Glib::RefPtr<Gtk::GestureDrag> _titleDrag;
    PointerDeltas _titleDeltas;
    Connection _windowConnection;
    Connection _schoolConnection;
    const void* _watchedSchool = nullptr;
    std::optional<bool> _shownMaximized;
    sigc::connection _layOutIdle;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
