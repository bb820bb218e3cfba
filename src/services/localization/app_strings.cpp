#include "services/localization/app_strings.h"

#include <mutex>

#include "objects/room.h"
#include "services/localization/lookup_s.h"

namespace morvalen {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

S& current() {
    static S table = SEn();
    return table;
}

}  // namespace

S appStrings() {
    std::lock_guard<std::mutex> lock(currentMutex());
    return current();
}

void updateAppStrings(const Locale& locale) {
    S table = lookupS(locale);
    {
        std::lock_guard<std::mutex> lock(currentMutex());
        current() = table;
    }
    // The model names the sentinel it makes afresh on each lookup; views relabelled after the
    // switch look it up again and show the new language.
    Room::setAnyName(table.anyRoom());
}

// Screens do not exist yet; until they do, every caller reads the process-wide table.
S S::of() {
    return appStrings();
}

}  // namespace morvalen
