/*
 * Keeps the two texts for display and passes the fixed string "ErrorPanel" to BasePanel.
 */
#include "ui/panels/error_panel.h"

#include <utility>

namespace morvalen {

ErrorPanel::ErrorPanel(std::shared_ptr<DataEnvironment> environment, std::string message, std::string details)
    : BasePanel(std::move(environment), "ErrorPanel"), _message(std::move(message)), _details(std::move(details)) {}

}  // namespace morvalen
