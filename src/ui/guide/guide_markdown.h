#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "ui/guide/guide_markdown_parser.h"

namespace morvalen {

// The guide's text rendered into one read-only, selectable text view: headings, paragraphs and
// lists as styled text; tables, quotes, pictures and rules as child widgets in their place.
class GuideMarkdown : public Gtk::TextView {
public:
    // assetBase: the folder that image paths are relative to.
    GuideMarkdown(std::string source, std::string assetBase);

    const std::vector<GuideBlock>& blocks() const noexcept { return _blocks; }
    // The pictures that could be loaded, in order (their file paths).
    const std::vector<std::string>& shownPictures() const noexcept { return _pictures; }
    // Decoded at most this wide.
    static constexpr int maxPictureWidth = 1800;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void _render();
    bool _fitChildren();
    void _insertInline(const std::string& text, const std::vector<Glib::RefPtr<Gtk::TextTag>>& base);
    Gtk::Widget* _anchor(Gtk::Widget* widget, bool fullWidth);
    static std::string _markup(const std::string& text, bool bold);

    std::string _source;
    std::string _assetBase;
    std::vector<GuideBlock> _blocks;
    std::vector<std::string> _pictures;
    std::vector<Gtk::Widget*> _fullWidth;
    std::vector<std::pair<Gtk::Image*, Glib::RefPtr<Gdk::Pixbuf>>> _images;
    int _lastWidth = 0;
};

}  // namespace morvalen
