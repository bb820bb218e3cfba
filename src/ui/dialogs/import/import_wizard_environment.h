#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/dialogs/import/import_wizard_model.h"

namespace morvalen {

class DataEnvironment;
class GUIEnvironment;
class ScreenContext;

// The wizard's view of the application: the GUI environment's documents, windows and messages
// panel. `screen` is the wizard, for the back-up question.
class GuiImportWizardEnvironment : public ImportWizardEnvironment {
public:
    GuiImportWizardEnvironment(GUIEnvironment& gui, ScreenContext& screen) : _gui(gui), _screen(screen) {}

    bool isFileOpen(const std::string& path) const override;
    bool hasDocumentWindows() const override;
    Task<std::string> openDocument(std::string path) override;
    Task<void> promptForRestore(std::string path) override;
    Task<void> createDocumentWindow(std::string path, bool autoMaximize) override;
    MessagesHook& messages() override;

private:
    std::shared_ptr<DataEnvironment> _document(const std::string& path) const;

    GUIEnvironment& _gui;
    ScreenContext& _screen;
    std::map<std::string, std::shared_ptr<DataEnvironment>> _opened;
};

}  // namespace morvalen
