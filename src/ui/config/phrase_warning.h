#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/localization/app_strings.h"
#include "utils/text.h"

namespace morvalen {

// The count phrases joined with the shared join word and put into the kind's warning; the empty
// text when there is no phrase.
inline std::string phraseWarning(const std::vector<std::string>& phrases,
                                 const std::function<std::string(std::string_view)>& warning) {
    if (phrases.empty()) return {};
    return warning(text::join(phrases, appStrings().roomConfigWarningJoin()));
}

}  // namespace morvalen
