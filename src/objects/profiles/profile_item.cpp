#include "objects/profiles/profile_item.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"
#include "objects/profiles/profile.h"

namespace morvalen {

void BaseProfileItem::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!_profile) return;
    if (enabled) {
        _profile->activate(this);
    } else {
        _profile->deActivate(this);
    }
}

void BaseProfileItem::_updateProfileActivation() {
    if (!_profile) return;
    if (!checkValue().empty()) {
        _profile->deActivate(this);
    } else {
        _profile->activate(this);
    }
}

nlohmann::ordered_json BaseProfileItem::toJson() const { notImplementedYet("BaseProfileItem::toJson"); }

std::string BaseProfileItem::toString() const { notImplementedYet("BaseProfileItem::toString"); }

}  // namespace morvalen
