#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Button;
}  // namespace Gtk

namespace morvalen::sync_widgets {

// The pieces that the lecture relations and synchronisation panels draw alike. Widgets handed
// back as pointers are managed by the container they are packed into.

// A button showing the icon before the text, named name; assistive tools read it as the action.
Gtk::Button* iconTextButton(const std::string& name, const char* icon, const std::string& text);

// What the body shows while there is nothing: the centred column named name, the icon of
// pixelSize over the title and its hint.
struct EmptyState {
    std::string name;
    const char* icon;
    int pixelSize;
    std::string title;
    std::string hint;
};

// A panel's body drawn from its model: the empty state, or the content in a vertical scroller
// (named scrollerName, page contentPage). The content is built afresh on each rebuild; requests
// made before the next idle run it once there, so no widget is replaced inside its own signal.
class RebuiltBody : public Gtk::Stack {
public:
    RebuiltBody(const EmptyState& empty, const std::string& scrollerName, std::string contentPage,
                std::function<void()> rebuild);
    ~RebuiltBody() override;
    RebuiltBody(const RebuiltBody&) = delete;
    RebuiltBody& operator=(const RebuiltBody&) = delete;

    // The empty state's column and hint, for the panel's own style.
    Gtk::Box& emptyColumn() { return _empty; }
    Gtk::Label& emptyHint() { return _emptyHint; }

    void requestRebuild();
    // Rebuilds now; a pending request is dropped.
    void rebuildNow();
    // An empty content box of that spacing in place of the last one.
    Gtk::Box& freshContent(int spacing);
    // Shows the content, every widget of it, or the empty state.
    void showContent(bool any);

private:
    std::string _contentPage;
    std::function<void()> _rebuild;
    Gtk::Box _empty{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label _emptyHint;
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _holder{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<Gtk::Box> _content;
    sigc::connection _idle;
};

}  // namespace morvalen::sync_widgets
