#pragma once

#include <string>

namespace morvalen {

// The desktop's clipboard, as far as the program writes to it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
};

}  // namespace morvalen
