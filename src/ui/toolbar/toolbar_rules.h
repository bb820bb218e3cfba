#pragma once

// The canvas toolbar's rules without any widget: which buttons exist, what they show, when each
// is enabled, when the bar is wide, and the account button's initials.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generated/s.h"

namespace morvalen {

class GUIEnvironment;

namespace toolbar {

// At this width and above the buttons show their labels under the icons.
inline constexpr double wideWidth = 1240.0;
inline bool isWide(double width) {
    return width >= wideWidth;
}

enum class Button {
    settings,
    save,
    saveAs,
    newDocument,
    open,
    importData,
    importFromAws,
    check,
    solve,
    apply,
    discard,
    reports,
    wizard,
    duplicate,
    columns,
    rows,
    grid,
    guide,
};

enum class Segment { file, planning, window, none };

// One button as the bar shows it. The widget name stays stable: the first-run tour finds the
// buttons by it.
struct ButtonSpec {
    Button id;
    Segment segment;
    std::string widgetName;
    std::string icon;
    std::string label;
    std::string tooltip;
};

// Every button, in the bar's order from left to right.
std::vector<ButtonSpec> buttonSpecs(const S& texts);
const ButtonSpec& specOf(const std::vector<ButtonSpec>& specs, Button id);

// Everything one build of the bar reads.
struct Inputs {
    bool hasDocument = false;
    bool hasActiveWindow = false;
    std::size_t windowCount = 0;
    bool compact = false;
    double width = 0;
    bool admin = false;
    // Of the active document.
    bool unsaved = false;
    bool fatalErrors = false;
    bool solving = false;
    bool pendingSolution = false;
};

// The inputs as the GUI environment holds them now.
Inputs readInputs(GUIEnvironment& gui, bool admin, double width);

bool isEnabled(Button button, const Inputs& inputs);
// The Save button in the warning colour: the active document has unsaved changes.
inline bool saveShowsWarning(const Inputs& inputs) {
    return inputs.hasDocument && inputs.unsaved;
}
// The administrators' button takes room only for an administrator.
inline bool showsAdminButton(const Inputs& inputs) {
    return inputs.admin;
}

// The account button's initials from the e-mail address: "?" when nothing usable is left.
std::string initialsOf(std::string_view email);

}  // namespace toolbar
}  // namespace morvalen
