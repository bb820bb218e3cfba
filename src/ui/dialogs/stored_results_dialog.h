#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Window;
class Dialog;
}  // namespace Gtk

namespace morvalen {

class GUIEnvironment;
class HttpClient;
class StoredResultsImport;
class Executor;

// The administrators' dialog of the solver results the back end keeps: a date range with
// calendar pop-overs, the schools found, and Load, which opens the result as a new document
// window and then asks where to save it. Modal over parent; closes itself.
class StoredResultsDialog {
public:
    StoredResultsDialog(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui, std::string accessToken);
    ~StoredResultsDialog();
    StoredResultsDialog(const StoredResultsDialog&) = delete;
    StoredResultsDialog& operator=(const StoredResultsDialog&) = delete;

    // Shows the dialog; it deletes itself when it closes.
    static StoredResultsDialog* open(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui,
                                     std::string accessToken);

    Gtk::Dialog& dialog();
    StoredResultsImport& model();
    void search();
    void load(const std::string& id);
    // Called once the dialog has gone.
    std::function<void()> onClosed;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace morvalen
