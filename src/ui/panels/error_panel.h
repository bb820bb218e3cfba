#pragma once

#include <memory>
#include <string>

#include "ui/panels/base_panel.h"

namespace morvalen {

// Takes the place of a panel that cannot serve the selection: a short message for the user and a
// details text shown on request. It follows no change records and changes nothing.
class ErrorPanel : public BasePanel {
public:
    ErrorPanel(std::shared_ptr<DataEnvironment> environment, std::string message, std::string details);

    const std::string& message() const noexcept { return _message; }
    const std::string& details() const noexcept { return _details; }

private:
    std::string _message;
    std::string _details;
};

}  // namespace morvalen
