#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class DataEnvironment;
class S;

// The rules of the profile management panel: the teacher or lecture profiles of the school, the
// summary each card shows, duplicating and deleting, and which of its two views is shown (the list,
// or the wizard for a new or an edited profile). GTK-free.
class ProfileManagementModel {
public:
    // "LectureProfile" selects the lecture profiles; any other type the teacher profiles.
    ProfileManagementModel(DataEnvironment& environment, std::string profileType);

    const std::string& profileType() const noexcept { return _profileType; }
    bool lectureMode() const { return _profileType == "LectureProfile"; }
    // The school's profiles of the panel's kind, in the school's order.
    std::vector<std::shared_ptr<Profile>> profiles() const;
    // "Lecture Profile" or "Professor Profile".
    std::string typeName(const S& texts) const;

    // The parts of a profile's values above 0 joined by " • ", or the no-constraints text.
    static std::string summary(const S& texts, const Profile& profile);

    // The first of "<name> copy", "<name> copy 2", … that no profile of that kind bears by the
    // school's own name test (trimmed, ignoring case).
    static std::string duplicateName(const std::string& name, const std::vector<std::string>& taken);
    // A copy of everything the profile holds under a new id and that name, linked to the school
    // and added to it. False when nothing was added.
    bool duplicateProfile(const std::shared_ptr<Profile>& profile);
    // Removes the profile; its users lose it (the school's work). False when nothing was removed.
    bool deleteProfile(std::int64_t id);

    // ---- Which view ----

    bool showWizard() const noexcept { return _showWizard; }
    // None while a new profile is being created.
    const std::shared_ptr<Profile>& editingProfile() const noexcept { return _editingProfile; }
    void openNew();
    void openEdit(std::shared_ptr<Profile> profile);
    void backToList();

private:
    DataEnvironment& _environment;
    std::string _profileType;
    bool _showWizard = false;
    std::shared_ptr<Profile> _editingProfile;
};

}  // namespace morvalen
