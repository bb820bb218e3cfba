#pragma once

#include <string>

namespace morvalen {

// Opens a link in the external browser; false when it could not.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool launch(const std::string& url) = 0;
};

}  // namespace morvalen
