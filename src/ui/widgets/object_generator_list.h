#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/widgets/object_generator_list_model.h"

namespace Gtk {
class Widget;
}

namespace morvalen {

// The messages panel of the process's GUI environment, or none without one.
ObjectListMessages guiObjectListMessages();

// The table of a list model: search field and add button, the table (drawn a row at a time as it
// scrolls into view) with its sortable headings and each row's edit and delete icons, the empty,
// busy and no-owner states and the statistics card. It opens the dialogs over its own window and
// closes the model when it is destroyed.
std::unique_ptr<Gtk::Widget> makeObjectListView(std::shared_ptr<ObjectListModelBase> model,
                                                std::shared_ptr<DataEnvironment> environment);

// The model a list view draws, or none for another widget (tests drive the view through it).
ObjectListModelBase* objectListModelOf(Gtk::Widget& view);
// The tooltip the table shows at a point of its own widget ("object-list-table"), if any.
std::optional<std::string> objectListTooltipAt(Gtk::Widget& view, int x, int y);

// The searchable, sortable list of the school objects of kind T with add, edit and delete, as its
// configuration describes them; the generator follows the tree selection on the window's bus.
template <typename T>
class ObjectGeneratorList {
public:
    ObjectGeneratorList(EntityConfiguration<T> configuration, std::shared_ptr<DataEnvironment> environment,
                        std::shared_ptr<MessageBus> bus, ObjectListMessages messages = guiObjectListMessages())
        : _model(std::make_shared<ObjectListModel<T>>(std::move(configuration), environment, std::move(bus),
                                                      std::move(messages))),
          _widget(makeObjectListView(_model, std::move(environment))) {}

    const std::shared_ptr<ObjectListModel<T>>& model() const noexcept { return _model; }
    Gtk::Widget& widget() const { return *_widget; }
    // The widget for the place that shows the list (once).
    std::unique_ptr<Gtk::Widget> takeWidget() { return std::move(_widget); }

private:
    std::shared_ptr<ObjectListModel<T>> _model;
    std::unique_ptr<Gtk::Widget> _widget;
};

}  // namespace morvalen
