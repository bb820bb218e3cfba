#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/toolbar/toolbar_commands.h"
#include "ui/toolbar/toolbar_rules.h"
#include "utils/change_notifier.h"

namespace morvalen {

class AccountMenuButton;
class MessageBell;
class OfflineIndicator;

// The main screen's one command bar: the file, planning and window segments, the guide, the
// offline chip, the bell and the account menu. It keeps no state of its own: every notification
// of what it observes updates the buttons' sensitivity, labels and colours in place. Buttons
// carry stable widget names ("toolbar-check", "toolbar-solve", …) for the first-run tour.
class CanvasToolbar : public Gtk::Box {
public:
    explicit CanvasToolbar(ToolbarContext context);
    ~CanvasToolbar() override;
    CanvasToolbar(const CanvasToolbar&) = delete;
    CanvasToolbar& operator=(const CanvasToolbar&) = delete;

    Gtk::Button& button(toolbar::Button id);
    bool isWide() const noexcept { return _wide; }
    bool adminButtonShown() const;
    bool saveShowsWarning() const;
    MessageBell& bell() { return *_bell; }
    AccountMenuButton& accountMenu() { return *_account; }
    OfflineIndicator& offlineIndicator() { return *_offline; }
    ToolbarContext& context() { return *_context; }

    // The first-run tour's activations: they exist while the buttons could be pressed.
    bool tourCheckAvailable() const;
    bool tourSolveAvailable() const;
    void tourCheck();

    // Reads everything afresh and updates the buttons.
    void refresh();
    // The width the wide decision is taken on (allocation posts it; tests may call it).
    void applyWidth(double width);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    struct Face {
        Gtk::Button* button = nullptr;
        Gtk::Image* icon = nullptr;
        Gtk::Label* label = nullptr;
    };
    void _build();
    Gtk::Button& _makeButton(const toolbar::ButtonSpec& spec, Gtk::Box& into);
    void _press(toolbar::Button id);
    void _watchDocument();
    template <typename Command>
    void _start(Command command);

    std::shared_ptr<ToolbarContext> _context;
    bool _wide = false;
    double _width = 0;
    bool _widthPending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _bar{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box _fileSegment{Gtk::ORIENTATION_HORIZONTAL, 3};
    Gtk::Box _planningSegment{Gtk::ORIENTATION_HORIZONTAL, 3};
    Gtk::Box _windowSegment{Gtk::ORIENTATION_HORIZONTAL, 3};
    Gtk::Separator _divider{Gtk::ORIENTATION_VERTICAL};
    std::map<toolbar::Button, Face> _faces;
    std::unique_ptr<OfflineIndicator> _offline;
    std::unique_ptr<MessageBell> _bell;
    std::unique_ptr<AccountMenuButton> _account;
    // Apply, Discard and Duplicate act on what was active at the last refresh.
    std::shared_ptr<DataEnvironment> _capturedDocument;
    std::shared_ptr<DocumentWindow> _capturedWindow;
    Connection _guiConnection;
    Connection _canvasConnection;
    Connection _documentConnection;
    Connection _authConnection;
    Connection _languageConnection;
    const DataEnvironment* _watched = nullptr;
};

}  // namespace morvalen
