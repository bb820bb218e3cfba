#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/guide/guide_markdown_parser.h"

namespace morvalen {

class GuideMarkdown;

// The user guide in the user's language (English when that one is missing): a header with the
// book icon, the title and a close button, a divider and the rendered guide in a scrolling area.
// Modal over the main window, 24 pixels in from its edges, at most 900 wide and 92 % high.
class UserGuideDialog : public Gtk::Window {
public:
    // guideFolder: the "assets/userguide" folder; languageCode: the interface language.
    UserGuideDialog(Gtk::Window& parent, std::string guideFolder, std::string languageCode);
    ~UserGuideDialog() override;

    // Opens the dialog; it frees itself when closed. onClosed runs then.
    static UserGuideDialog* open(Gtk::Window& parent, std::string guideFolder, std::string languageCode,
                                 std::function<void()> onClosed = {});

    // "loading", "guide" or "unavailable".
    std::string bodyState() const;
    const std::optional<GuideSource>& source() const noexcept { return _source; }
    GuideMarkdown* guide() noexcept { return _guide.get(); }
    Gtk::Button& closeButton() { return _close; }

private:
    void _load();

    std::string _folder;
    std::string _language;
    std::optional<GuideSource> _source;
    bool _loaded = false;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _header{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image _book;
    Gtk::Label _title;
    Gtk::Button _close;
    Gtk::Separator _divider;
    Gtk::Stack _body;
    Gtk::Spinner _spinner;
    Gtk::ScrolledWindow _scroller;
    Gtk::Label _unavailable;
    std::unique_ptr<GuideMarkdown> _guide;
    std::function<void()> _onClosed;
};

// The guide in the current interface language, from assetsDirectory + "/userguide".
UserGuideDialog* showUserGuideDialog(Gtk::Window& parent, const std::string& assetsDirectory,
                                     std::function<void()> onClosed = {});

}  // namespace morvalen
