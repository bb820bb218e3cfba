#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/roomable.h"
#include "objects/session_owner.h"

namespace morvalen {

// The abstract base of course lectures and group lectures.
class Lecture : public MVObject, public Roomable, public SessionOwner {
public:
    ~Lecture() override;

    std::string className() const override { return "Lecture"; }

    // Sessions kept equal to the slots a week by the Lunch and Break lectures and the course wizard;
    // read by a group sub-lecture from its multi-lecture. Not saved.
    std::int64_t numSessions = 0;

    virtual std::shared_ptr<School> getSchool() const = 0;
    std::shared_ptr<School> documentSchool() const override { return getSchool(); }
    std::shared_ptr<TimeCollection> timeCollection() const { return getTimeCollection(); }
    virtual std::vector<std::shared_ptr<MVObject>> getChildren() const { return {}; }
    virtual std::shared_ptr<Profile> getProfile() const { return nullptr; }
    // The forms that keep teachers or sessions of their own override these; the base does nothing.
    virtual void deleteProfessor(const std::shared_ptr<Professor>&) {}
    virtual void deleteSession(const std::shared_ptr<Session>&) {}
    virtual bool hasProfessor(const std::shared_ptr<Professor>&) const { return false; }
    virtual std::string getColor() const = 0;

protected:
    explicit Lecture(std::string name);
};

}  // namespace morvalen
