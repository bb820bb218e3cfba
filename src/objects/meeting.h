#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/live_session_ids.h"
#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/panel_schedulable.h"
#include "objects/professable.h"
#include "objects/roomable.h"
#include "objects/session_owner.h"

namespace morvalen {

// A meeting of teachers only, placed in the week through its meeting sessions. It names its
// teachers, rooms and sessions by id text.
class Meeting : public MVObject,
                public Roomable,
                public SessionOwner,
                public PanelSchedulable,
                public Professable,
                public Wishable {
public:
    explicit Meeting(std::string name = "");
    ~Meeting() override;

    std::string className() const override { return "Meeting"; }

    // Rooms the meeting asks for: each a room's name or id text.
    std::vector<std::string> roomRequirements;
    // Minutes.
    std::int64_t duration = 60;
    // Not stored in the document.
    std::string descriptionText;
    std::string location;

    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    // Stores the reference without notifying.
    void setSchool(const std::shared_ptr<School>& school) { _school = school; }
    std::shared_ptr<Wisher> getWisher() const override { return _wisher; }
    void setWisher(std::shared_ptr<Wisher> wisher);
    // The school's main collection.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections() const { return {}; }
    std::string getColor() const { return "#FF9800"; }
    std::vector<std::shared_ptr<StandBy>> getStandBys() const { return {}; }

    std::vector<std::string> sessionIDs() const { return _sessionIDs; }
    std::vector<std::string> professorIDs() const { return _professorIDs; }
    std::vector<std::string> roomIDs() const { return _roomIDs; }

    // The school's teachers, in the school's order, whose id is listed.
    std::vector<std::shared_ptr<Professor>> participants() const;
    std::vector<std::shared_ptr<Professor>> getProfessors() const { return participants(); }
    std::vector<std::shared_ptr<Professor>> getAssignedProfessors() const;
    std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms() const;
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    std::vector<std::shared_ptr<Session>> getSessions() override;

    bool addProfessor(const std::shared_ptr<Professor>& professor);
    void removeProfessor(const std::shared_ptr<Professor>& professor);
    // Unlinks on this side only.
    void deleteProfessor(const std::shared_ptr<Professor>& professor);
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;
    // Drops the room from the requirements and the room ids; no notification.
    void deleteRoom(const Room& room);
    bool addSession(const std::shared_ptr<Session>& session);
    std::int64_t retainSessionIDs(const LiveSessionIds& keep);
    void free();

    void releaseResources() override;
    nlohmann::ordered_json toJson() const;
    static std::shared_ptr<Meeting> fromJson(const nlohmann::ordered_json& map);

private:
    std::shared_ptr<Meeting> _self();

    std::weak_ptr<School> _school;
    std::shared_ptr<Wisher> _wisher;
    std::vector<std::string> _sessionIDs;
    std::vector<std::string> _professorIDs;
    std::vector<std::string> _roomIDs;
};

}  // namespace morvalen
