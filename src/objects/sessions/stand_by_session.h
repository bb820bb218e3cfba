#pragma once

#include <memory>
#include <string>

#include "objects/sessions/session.h"

namespace morvalen {

// A plain session that belongs to neither a lecture nor a meeting: the factory's fallback and the
// board's placeholder. Not tied to stand-by duties.
class StandBySession : public Session {
public:
    StandBySession() = default;

    std::string className() const override { return "StandBySession"; }

    bool hasProfessor(const std::shared_ptr<Professor>&) const { return false; }
};

}  // namespace morvalen
