/*
 * Lists the candidates in a modal dialog and suspends until one is activated or the dialog is
 * dismissed. Activating a row stores the object in `chosen` and then emits RESPONSE_OK; the
 * handler given to onAnswer turns that into the result of `picked`, which resumes the coroutine.
 * Any other response gives null.
 */
#include "ui/dialogs/copy_source_dialog.h"

#include <gtkmm.h>

#include <algorithm>

#include "interfaces/completion.h"
#include "objects/mv_object.h"
#include "ui/dialogs/board_dialog_frame.h"

namespace morvalen {

Task<std::shared_ptr<MVObject>> showCopySourcePicker(Gtk::Window* parent, Executor& executor, std::string title,
                                                     std::string hint,
                                                     std::vector<std::shared_ptr<MVObject>> candidates,
                                                     std::function<std::string(const MVObject&)> labelOf,
                                                     std::string cancelLabel) {
    Completion<std::shared_ptr<MVObject>> picked(executor);
    auto* dialog = board_dialogs::makeDialog(parent, "copy-source-dialog", title);
    auto* area = dialog->get_content_area();
    area->set_size_request(360, -1);

    auto* hintLabel = Gtk::make_managed<Gtk::Label>(hint);
    hintLabel->set_line_wrap(true);
    hintLabel->set_max_width_chars(40);
    hintLabel->set_xalign(0);
    hintLabel->get_style_context()->add_class("mv-board-dialog-hint");
    area->pack_start(*hintLabel, Gtk::PACK_SHRINK);

    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_name("copy-source-list");
    list->set_activate_on_single_click(true);
    for (const auto& candidate : candidates) {
        // A null candidate still gets a row, with empty text, so that row positions keep matching
        // positions in `candidates`. Picking such a row gives null, just as cancelling does.
        auto* row = Gtk::make_managed<Gtk::Label>(candidate ? labelOf(*candidate) : std::string());
        row->set_xalign(0);
        row->set_margin_start(8);
        row->set_margin_end(8);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        list->append(*row);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The list takes its natural height while it is short and begins to scroll once it would pass
    // the maximum below.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(400);
    scroller->add(*list);
    scroller->set_margin_top(8);
    area->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    dialog->add_button(cancelLabel, Gtk::RESPONSE_CANCEL)->set_name("copy-source-cancel");
    // Two separate slots need the same variable, one to write it and one to read it, so it lives
    // on the heap and both share ownership.
    auto chosen = std::make_shared<std::shared_ptr<MVObject>>();
    list->signal_row_activated().connect([dialog, chosen, candidates](Gtk::ListBoxRow* row) {
        const int index = row ? row->get_index() : -1;
        // The choice must be stored before response() is called, since that runs the answer
        // handler at once.
        if (index >= 0 && index < static_cast<int>(candidates.size())) *chosen = candidates[index];
        dialog->response(Gtk::RESPONSE_OK);
    });
    board_dialogs::onAnswer(*dialog, [picked, chosen](int response) mutable {
        picked.complete(response == Gtk::RESPONSE_OK ? *chosen : nullptr);
    });
    dialog->show_all();
    auto waiting = picked.wait();
    co_return co_await waiting;
}

}  // namespace morvalen
