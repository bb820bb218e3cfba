#pragma once

#include <optional>
#include <string>

#include "utils/change_notifier.h"

namespace morvalen {

// What the update strip reads of the update service: the newer version found by the last
// check, whether the user chose "Later", and whether the download page is being opened. It
// notifies after every change.
class UpdateNoticeSource : public ChangeNotifier {
public:
    virtual std::optional<std::string> availableVersion() const = 0;
    virtual bool isDismissed() const = 0;
    virtual bool isBusy() const = 0;
    // "Later": the strip stays away until a check the user starts finds an update again.
    virtual void dismiss() = 0;
    // "Update": opens the download of the new version in the browser.
    virtual void openUpdate() = 0;

    bool showsStrip() const { return availableVersion().has_value() && !isDismissed(); }
};

}  // namespace morvalen
