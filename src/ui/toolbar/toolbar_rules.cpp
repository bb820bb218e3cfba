/*
 * Works out what the toolbar offers without touching a widget. A table describes the buttons,
 * readInputs takes a snapshot of the environment, and isEnabled judges a button from that snapshot
 * alone. A change in the document or its windows therefore shows only after readInputs has run
 * again. The account initials are computed separately, from the email text and nothing else.
 */
#include "ui/toolbar/toolbar_rules.h"

#include <algorithm>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "utils/text.h"

namespace morvalen::toolbar {

// The texts are fetched from t during the call, so a table built earlier keeps its old language
// and has to be built again after a change. The guide is the one entry outside the three segments.
std::vector<ButtonSpec> buttonSpecs(const S& t) {
    return {
        {Button::settings, Segment::file, "toolbar-settings", "emblem-system-symbolic", t.settings(), t.settings()},
        {Button::save, Segment::file, "toolbar-save", "document-save-symbolic", t.save(), t.canvasToolbarSaveTooltip()},
        {Button::saveAs, Segment::file, "toolbar-save-as", "document-save-as-symbolic", t.canvasToolbarLabelSaveAs(),
         t.canvasToolbarSaveAsTooltip()},
        {Button::newDocument, Segment::file, "toolbar-new", "list-add-symbolic", t.canvasToolbarLabelNew(),
         t.welcomeScreenNewDocument()},
        {Button::open, Segment::file, "toolbar-open", "folder-open-symbolic", t.canvasToolbarLabelOpen(),
         t.welcomeScreenOpenFile()},
        {Button::importData, Segment::file, "toolbar-import", "folder-download-symbolic", t.import_(),
         t.canvasToolbarImportVedrixData()},
        {Button::importFromAws, Segment::file, "toolbar-import-aws", "weather-overcast-symbolic",
         t.canvasToolbarImportFromAws(), t.canvasToolbarImportFromAws()},
        {Button::check, Segment::planning, "toolbar-check", "object-select-symbolic", t.canvasToolbarLabelCheck(),
         t.canvasToolbarCheckErrors()},
        {Button::solve, Segment::planning, "toolbar-solve", "system-run-symbolic", t.canvasToolbarLabelSolve(),
         t.canvasToolbarRunSolver()},
        {Button::apply, Segment::planning, "toolbar-apply", "emblem-ok-symbolic", t.canvasToolbarLabelApply(),
         t.canvasToolbarFixSolution()},
        {Button::discard, Segment::planning, "toolbar-discard", "edit-undo-symbolic", t.canvasToolbarLabelDiscard(),
         t.canvasToolbarDiscardSolution()},
        {Button::reports, Segment::planning, "toolbar-reports", "x-office-document-symbolic", t.reports(),
         t.canvasToolbarReportsAndExports()},
        {Button::wizard, Segment::planning, "toolbar-wizard", "starred-symbolic", t.canvasToolbarLabelWizard(),
         t.canvasToolbarCourseWizard()},
        {Button::duplicate, Segment::window, "toolbar-duplicate", "edit-copy-symbolic", t.canvasToolbarLabelDuplicate(),
         t.canvasToolbarDuplicateWindow()},
        {Button::columns, Segment::window, "toolbar-columns", "view-dual-symbolic", t.canvasToolbarLabelColumns(),
         t.distributeHorizontally()},
        {Button::rows, Segment::window, "toolbar-rows", "view-continuous-symbolic", t.canvasToolbarLabelRows(),
         t.distributeVertically()},
        {Button::grid, Segment::window, "toolbar-grid", "view-grid-symbolic", t.canvasToolbarLabelGrid(),
         t.canvasToolbarDistributeGrid()},
        {Button::guide, Segment::none, "toolbar-guide", "help-browser-symbolic", t.canvasToolbarLabelGuide(),
         t.canvasToolbarUserGuide()},
    };
}

// The id must be in specs, since the result of find_if is dereferenced without a test for the end.
// The reference points into the vector, so it must not be kept after a temporary table is gone or
// the vector has changed.
const ButtonSpec& specOf(const std::vector<ButtonSpec>& specs, Button id) {
    return *std::find_if(specs.begin(), specs.end(), [id](const ButtonSpec& spec) { return spec.id == id; });
}

Inputs readInputs(GUIEnvironment& gui, bool admin, double width) {
    Inputs inputs;
    const auto& document = gui.activeDataEnvironment();
    // A document counts once a window shows it: nothing the user cannot see is saved or checked.
    inputs.hasDocument = document != nullptr && !gui.getWindowsForEnvironment(*document).empty();
    inputs.hasActiveWindow = gui.activeWindow() != nullptr;
    inputs.windowCount = gui.documentWindows().size();
    inputs.compact = gui.canvasManager().isCompact();
    inputs.width = width;
    inputs.admin = admin;
    // Without a document these flags keep the defaults of Inputs. They are also read for a
    // document that no window shows, which is why isEnabled combines them with hasDocument.
    if (document) {
        inputs.unsaved = document->hasUnsavedChanges();
        inputs.fatalErrors = document->hasFatalErrors();
        inputs.solving = document->isSolving();
        inputs.pendingSolution = document->hasPendingSolution();
    }
    return inputs;
}

// Depends on nothing but its arguments, so equal inputs give equal answers.
bool isEnabled(Button button, const Inputs& in) {
    switch (button) {
        case Button::newDocument:
        case Button::open:
        case Button::importData:
        case Button::importFromAws:
        case Button::guide:
            return true;
        case Button::settings:
        case Button::save:
        case Button::saveAs:
        case Button::check:
        case Button::reports:
        case Button::wizard:
            return in.hasDocument;
        case Button::solve:
            // A run in progress blocks a second one: a shown document without fatal errors but
            // with solving true gives false.
            return in.hasDocument && !in.fatalErrors && !in.solving;
        case Button::apply:
        case Button::discard:
            return in.hasDocument && in.pendingSolution;
        case Button::duplicate:
            // Asks for an active window rather than a document, and is off in the compact layout.
            return in.hasActiveWindow && !in.compact;
        case Button::columns:
        case Button::rows:
        case Button::grid:
            // Arranging needs something to arrange: 1 window gives false, 2 give true.
            return in.windowCount >= 2;
    }
    // Reached only by a value that none of the cases names; such a button stays disabled.
    return false;
}

namespace {

bool isSeparator(char c) {
    return c == '.' || c == '_' || c == '-';
}

// The first character of a UTF-8 text, whole.
std::string firstCharacter(std::string_view text, std::size_t count = 1) {
    // end counts bytes, taken counts characters. Bytes of the form 10xxxxxx continue a character,
    // so they are added to the one before: "é" is C3 A9, end goes to 1, A9 matches the mask and
    // end becomes 2. A text shorter than count is returned whole.
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

// Uses the part before the "@": "one.two.three" gives "OT" from its first two parts, and "one"
// gives "ON" from its first two characters. With nothing but separators, or nothing before the
// "@", the answer is "?".
std::string initialsOf(std::string_view email) {
    if (email.empty()) {
        return "?";
    }
    const auto at = email.find('@');
    const std::string_view local = at == std::string_view::npos ? email : email.substr(0, at);
    // Empty parts (a leading separator, two in a row) have no first character to give.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character, so the final part is closed without a separator after
    // it. The end is tested first, which keeps local[i] in range. For "a-bc", i = 1 stores "a" and
    // sets start to 2, and i = 4 stores "bc".
    for (std::size_t i = 0; i <= local.size(); ++i) {
        if (i == local.size() || isSeparator(local[i])) {
            if (i > start) parts.push_back(local.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.empty()) {
        return "?";
    }
    if (parts.size() >= 2) {
        return text::toUpper(firstCharacter(parts[0]) + firstCharacter(parts[1]));
    }
    return text::toUpper(firstCharacter(parts[0], 2));
}

}  // namespace morvalen::toolbar
