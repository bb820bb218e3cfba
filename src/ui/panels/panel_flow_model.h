#pragma once

#include <functional>
#include <memory>
#include <string>

#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class DataChange;
class MessagesHook;
class PanelDialogs;
class School;

// What the GTK-free models of the options, groupings and optional-lecture panels share: the
// document, the dialogs and snack bars they ask through, and rebuilds. A model notifies its
// listeners (its view) when the page is to be built again; requests are gathered into one
// notification on the document's executor, so no widget is replaced inside its own signal.
//
// Flows that wait for a dialog keep the model's alive flag, not the model: once the model is
// disposed they still change the school and send their record, but ask for no rebuild and show
// no snack bar.
class PanelFlowModel : public ChangeNotifier {
public:
    explicit PanelFlowModel(std::shared_ptr<DataEnvironment> environment);
    ~PanelFlowModel() override;
    PanelFlowModel(const PanelFlowModel&) = delete;
    PanelFlowModel& operator=(const PanelFlowModel&) = delete;

    const std::shared_ptr<DataEnvironment>& environment() const noexcept { return _environment; }
    std::shared_ptr<School> school() const;

    void setDialogs(std::shared_ptr<PanelDialogs> dialogs) { _dialogs = std::move(dialogs); }
    // The snack bars' door; none shows nothing. It outlives the model.
    void setMessages(MessagesHook* messages) { _messages = messages; }
    // The panel came on the screen (the models that listen to an object start here).
    virtual void start() {}
    // The panel left the screen: pending and later rebuilds are dropped.
    virtual void dispose();
    bool alive() const { return *_alive; }
    bool rebuildPending() const noexcept { return _rebuildPending; }

protected:
    // One notification at the executor's next turn, however often it is asked for.
    void _requestRebuild();
    // Runs a model operation; a throw is logged and the page shows the model as it then is.
    static bool _guarded(const std::string& what, const std::function<void()>& operation);
    // Records and delivers a change record (updated, no values) of the document. Static, so a
    // flow may call it after its model is gone.
    static void _broadcast(const std::shared_ptr<DataEnvironment>& environment, const std::string& entityType,
                           const std::string& entityId, const std::string& description);

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<PanelDialogs> _dialogs;
    MessagesHook* _messages = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

private:
    bool _rebuildPending = false;
};

}  // namespace morvalen
