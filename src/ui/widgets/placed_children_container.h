#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace morvalen {

// A container without a window of its own for children its subclass places itself: walking,
// removing and letting go of the children is done here, their sizes and places are the subclass's.
class PlacedChildrenContainer : public Gtk::Container {
public:
    ~PlacedChildrenContainer() override {
        for (auto*& child : _children) {
            if (child != nullptr) {
                child->unparent();
                child = nullptr;
            }
        }
    }

protected:
    PlacedChildrenContainer() { set_has_window(false); }

    void adopt(Gtk::Widget& child) {
        _children.push_back(&child);
        child.set_parent(*this);
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A copy: the callback may remove children.
        const auto children = _children;
        for (auto* child : children) {
            if (child != nullptr) callback(child->gobj(), data);
        }
    }
    void on_remove(Gtk::Widget* widget) override {
        for (auto*& child : _children) {
            if (child == widget) {
                child->unparent();
                child = nullptr;
            }
        }
    }
    GType child_type_vfunc() const override { return G_TYPE_NONE; }

    // In the order adopted; a removed child leaves its place empty (null).
    std::vector<Gtk::Widget*> _children;
};

}  // namespace morvalen
