#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/professor.h"
#include "validation/validation_check.h"

namespace morvalen {

// The teacher's working profile against the teacher's placed sessions.

class ProfessorProfileCheck : public EntityCheck<Professor> {
public:
    std::string name() const override { return "ProfessorProfileCheck"; }
    std::string description() const override { return "Checks professor profile constraints (gaps, stay, free time)"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Professor>& professor,
                                              ValidationContext& context) override;
};

// The rules of a teacher's profile applied to a list of sessions; problems in rule order.
class ProfileLogic {
public:
    static std::vector<TimetableProblem> validate(const ProfessorProfile& profile,
                                                  const std::vector<std::shared_ptr<Session>>& sessions,
                                                  const std::shared_ptr<Professor>& teacher);
    static std::vector<TimetableProblem> validate(const ProfessorProfile& profile,
                                                  const std::vector<Session*>& sessions,
                                                  const std::shared_ptr<Professor>& teacher);
};

// The field checks of the add and edit teacher dialogs: a message per failing field, none when it passes.
class ProfessorValidator {
public:
    // "name", then "seminar", then "profile"; only failing fields are present.
    static std::map<std::string, std::string> validateAll(const School* school, const std::optional<std::string>& name,
                                                          const std::optional<std::string>& profileId,
                                                          const std::optional<std::string>& seminar);
    static std::optional<std::string> validateName(const std::optional<std::string>& name);
    static std::optional<std::string> validateSeminar(const std::optional<std::string>& seminar, const School* school);
    static std::optional<std::string> validateProfile(const std::optional<std::string>& profileId);
};

}  // namespace morvalen
