/*
 * Turns a configuration's icon word into the name of a symbolic theme icon by searching a small
 * fixed table from the top, with a list icon for words the table lacks.
 */
#include "ui/widgets/theme_icons.h"

#include <utility>

namespace morvalen {

std::string themeIconName(std::string_view configurationIcon) {
    // Two words may share an icon, as "event" and "calendar" do. Each word should stand once,
    // since the first match wins.
    static const std::pair<std::string_view, const char*> table[] = {
        {"person", "avatar-default-symbolic"},
        {"group", "system-users-symbolic"},
        {"meeting_room", "go-home-symbolic"},
        {"school", "applications-science-symbolic"},
        {"event", "x-office-calendar-symbolic"},
        {"calendar", "x-office-calendar-symbolic"},
        {"access_time", "alarm-symbolic"},
        {"badge", "emblem-documents-symbolic"},
        {"folder", "folder-symbolic"},
        {"code", "text-x-generic-symbolic"},
        {"description", "format-justify-left-symbolic"},
        {"label", "bookmark-new-symbolic"},
        {"category", "view-grid-symbolic"},
        {"info", "dialog-information-symbolic"},
        {"edit", "document-edit-symbolic"},
        {"delete", "edit-delete-symbolic"},
        {"add", "list-add-symbolic"},
        {"clear", "edit-clear-symbolic"},
        {"search", "system-search-symbolic"},
    };
    for (const auto& [name, theme] : table) {
        // The match is exact, case included: "Person" falls through to the list icon.
        if (name == configurationIcon) return theme;
    }
    return "view-list-symbolic";
}

}  // namespace morvalen
