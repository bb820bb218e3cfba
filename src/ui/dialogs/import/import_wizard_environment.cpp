/*
 * Passes the import wizard's questions about documents and windows on to the GUI environment, and
 * keeps each document opened for the wizard under the path it was opened with. For a given path
 * openDocument has to come first: promptForRestore and createDocumentWindow look the document up
 * in that map and throw StateError when it has no entry. A restored back-up takes over the entry,
 * so the window created afterwards shows it.
 */
#include "ui/dialogs/import/import_wizard_environment.h"

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "services/localization/app_strings.h"

namespace morvalen {

bool GuiImportWizardEnvironment::isFileOpen(const std::string& path) const {
    return _gui.isFileOpen(path);
}

bool GuiImportWizardEnvironment::hasDocumentWindows() const {
    return !_gui.documentWindows().empty();
}

std::shared_ptr<DataEnvironment> GuiImportWizardEnvironment::_document(const std::string& path) const {
    const auto it = _opened.find(path);
    if (it == _opened.end()) throw StateError("The imported document is not open: " + path);
    return it->second;
}

Task<std::string> GuiImportWizardEnvironment::openDocument(std::string path) {
    // The user named this file in the wizard's save dialog: saving writes it.
    _gui.rememberChosenFile(path);
    auto opening = _gui.openFile(path);
    std::shared_ptr<DataEnvironment> document = co_await opening;
    const S texts = appStrings();
    document->applyLocalizedBreakLunchNames(texts.sessionBreak(), texts.sessionLunch());
    _opened[path] = document;
    co_return document->metadata().fileName;
}

Task<void> GuiImportWizardEnvironment::promptForRestore(std::string path) {
    // A restored back-up saved under a new name: the window shows the document of that name.
    auto asking = _gui.promptForRestore(_screen, _document(path));
    // The key stays the path the wizard knows, whatever file name the answered document has, so
    // createDocumentWindow finds it by the same path.
    _opened[path] = co_await asking;
}

Task<void> GuiImportWizardEnvironment::createDocumentWindow(std::string path, bool autoMaximize) {
    auto creating = _gui.createDocumentWindow(_document(path), WindowType::document, autoMaximize);
    co_await creating;
}

MessagesHook& GuiImportWizardEnvironment::messages() {
    return _gui.messagesPanel();
}

}  // namespace morvalen
