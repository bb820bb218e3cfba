/*
 * Runs the save and open commands and the collapse to a single view as coroutines over the GUI
 * environment. The save commands start from shownActiveDocument, so a document without a window is
 * not saved by them. Work that may fail stores its exception and deals with it after the try
 * block. The context may be null or unmount during an await, but a non-null pointer must stay
 * valid until the task ends, because isMounted is asked afterwards.
 */
#include "environment/canvas_commands.h"

#include <exception>
#include <vector>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Rethrows the stored exception to reach its message, so the pointer must not be null.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// Gives "b.mvx" for "/a/b.mvx", the whole text when there is no slash, and an empty text when the
// path ends in one.
std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace canvas_commands {

std::shared_ptr<DataEnvironment> shownActiveDocument(GUIEnvironment& gui) {
    auto document = gui.activeDataEnvironment();
    if (!document || gui.getWindowsForEnvironment(*document).empty()) {
        return nullptr;
    }
    return document;
}

// Failures end here: they are logged in any case, but shown only if the context is null or still
// mounted. The success message belongs to the direct save; the save-as branch adds none of its
// own.
Task<void> saveDocument(GUIEnvironment& gui, ScreenContext* context) {
    const S texts = appStrings();
    const auto document = shownActiveDocument(gui);
    if (!document) {
        gui.messagesPanel().showWarning(texts.canvasToolbarNoActiveDocument(), texts.canvasToolbarOpenOrCreateFirst());
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (gui.needsSaveAs(*document)) {
            // A file a reboot may clear is no place to keep the work: ask for one.
            auto savingAs = gui.saveDocumentAs(document);
            co_await savingAs;
        } else {
            auto saving = document->saveToFile();
            co_await saving;
            gui.messagesPanel().showSuccess(texts.canvasToolbarSaved(fileNameOf(document->filePath())), std::nullopt);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        LogSink::write("CanvasToolbar: Error saving document: " + errorText(failure));
        if (context == nullptr || context->isMounted()) {
            gui.messagesPanel().showError(texts.canvasToolbarErrorSavingDocument(), errorText(failure));
        }
    }
}

// Has no try block, so unlike in saveDocument an exception is neither logged nor shown here.
Task<void> saveDocumentAs(GUIEnvironment& gui) {
    const S texts = appStrings();
    const auto document = shownActiveDocument(gui);
    if (!document) {
        gui.messagesPanel().showWarning(texts.canvasToolbarNoActiveDocument(), texts.canvasToolbarOpenOrCreateFirst());
        co_return;
    }
    auto savingAs = gui.saveDocumentAs(document);
    co_await savingAs;
}

// Stays silent when nothing is shown or changed, where saveDocument would warn about a missing
// document.
Task<void> handleSaveShortcut(GUIEnvironment& gui, ScreenContext* context) {
    const auto document = shownActiveDocument(gui);
    if (!document || !document->hasUnsavedChanges()) {
        co_return;
    }
    auto saving = saveDocument(gui, context);
    co_await saving;
}

// Returns the window, or null if opening failed before there was one. The path is taken by value
// because the coroutine still needs it after its awaits. Without a mounted context the restore
// prompt is skipped and the document is shown as read.
Task<std::shared_ptr<DocumentWindow>> openDocument(GUIEnvironment& gui, ScreenContext* context, std::string path) {
    const S texts = appStrings();
    if (gui.isFileOpen(path)) {
        auto showing = gui.showOpenFile(path);
        co_return co_await showing;
    }
    std::shared_ptr<DocumentWindow> window;
    std::exception_ptr failure;
    try {
        auto opening = gui.openFile(path);
        const auto document = co_await opening;
        // Save As after a restore puts another document in its place.
        auto shown = document;
        if (context != nullptr && context->isMounted()) {
            auto restoring = gui.promptForRestore(*context, document);
            shown = co_await restoring;
        }
        auto creating = gui.createDocumentWindow(shown, WindowType::document, gui.documentWindows().empty());
        window = co_await creating;
        gui.messagesPanel().showSuccess(texts.welcomeScreenOpenedFile(fileNameOf(path)), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        LogSink::write("CanvasToolbar: Error opening file: " + errorText(failure));
        if (context == nullptr || context->isMounted()) {
            gui.messagesPanel().showError(texts.welcomeScreenErrorOpeningFile(), errorText(failure));
        }
    }
    co_return window;
}

}  // namespace canvas_commands

// A true result obliges the caller to start run, which alone clears the flag here; until then
// further calls return false.
bool ViewCollapse::scheduleIfNeeded(CanvasSize available, std::size_t windowCount) {
    if (_collapsing || windowCount < 2 || !isTooSmall(available)) {
        return false;
    }
    _collapsing = true;
    return true;
}

// Keeps the active window, or the last one if none is active: with A, B and C open and B active, A
// and C are closed and B is maximized. Taking self by value keeps the object alive across the
// awaits.
Task<void> ViewCollapse::run(std::shared_ptr<ViewCollapse> self, GUIEnvironment& gui, ScreenContext* context) {
    const auto windows = gui.documentWindows();
    // Counted again, since windows may have closed between the scheduling and this run.
    if (windows.size() < 2) {
        self->_collapsing = false;
        co_return;
    }
    const auto kept = gui.activeWindow() ? gui.activeWindow() : windows.back();
    std::exception_ptr failure;
    try {
        for (const auto& window : windows) {
            if (window != kept) {
                auto closing = gui.closeDocumentWindow(window);
                co_await closing;
            }
        }
        gui.canvasManager().maximizeWindow(kept->id());
        if (context != nullptr && context->isMounted()) {
            const S texts = appStrings();
            ChoiceDialog dialog{texts.viewsReducedTitle(), texts.viewsReducedMessage(), {{texts.close(), "close"}}};
            auto asking = context->showChoiceDialog(std::move(dialog));
            co_await asking;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the rethrow, so a failed collapse does not block later ones.
    self->_collapsing = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace morvalen
