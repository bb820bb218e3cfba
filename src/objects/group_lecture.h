#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/lecture.h"
#include "objects/live_session_ids.h"
#include "objects/mv_color.h"
#include "objects/panel_schedulable.h"
#include "objects/professable.h"

namespace morvalen {

class JsonTextWriter;
class SchoolLookups;

// One student group's instance of a course lecture: the ids of the group's sessions of it, its
// teachers and rooms for the group, an optional lecture profile and whether the group takes it.
// Abstract base of GroupSimpleLecture, GroupMultiLecture and GroupSubLecture; entity kind
// "GroupLecture" for every form.
class GroupLecture : public Lecture, public PanelSchedulable, public Professable, public Wishable {
public:
    ~GroupLecture() override;

    std::string className() const override { return "GroupLecture"; }
    std::string entityKind() const override { return "GroupLecture"; }

    // ---- Plain data ----

    // How many of the lecture's sessions are merged into multi-sessions; counted by them.
    std::int64_t numSynchronisations = 0;

    const std::optional<std::string>& courseLectureID() const noexcept { return _courseLectureID; }
    void setCourseLectureID(std::optional<std::string> courseLectureId);
    const std::optional<std::string>& lectureProfileID() const noexcept { return _lectureProfileID; }
    // Stores without notifying.
    void setLectureProfileID(std::optional<std::string> profileId) { _lectureProfileID = std::move(profileId); }
    void setLectureProfile(const std::shared_ptr<LectureProfile>& profile);
    std::int64_t numStudents() const noexcept { return _numStudents; }
    // Clamped to 0 to 1000.
    void setNumStudents(std::int64_t count);
    bool checking() const noexcept { return _checking; }
    void setChecking(bool checking);
    const std::optional<std::string>& colorOverride() const noexcept { return _colorOverride; }
    void setColorOverride(std::optional<std::string> color);
    bool active() const noexcept { return _active; }
    void setActive(bool active);
    const std::string& notes() const noexcept { return _notes; }
    void setNotes(std::string notes);

    // ---- Links ----

    std::shared_ptr<StudentGroup> studentGroup() const noexcept { return _studentGroup.lock(); }
    std::shared_ptr<StudentGroup> group() const { return studentGroup(); }
    std::shared_ptr<StudentGroup> getGroup() const { return studentGroup(); }
    MVObject* getParentMVObject() const override;
    // Stores the group, adopts its time collection, makes every session notify, then notifies.
    void setStudentGroup(const std::shared_ptr<StudentGroup>& group);
    // Student group, its course, the course's school.
    std::shared_ptr<School> getSchool() const override;
    // The course lecture this instantiates, or none.
    std::shared_ptr<CourseLecture> courseLecture() const;
    std::shared_ptr<CourseLecture> getCourseLecture() const { return courseLecture(); }
    // The group's time collection, else the lecture's own.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    // The course lecture's wisher, else a new empty wisher.
    std::shared_ptr<Wisher> getWisher() const override;
    bool isLective() const;
    std::int64_t getSessionsPerWeek() const;
    bool shouldShowAllPanels() const;
    std::shared_ptr<LectureProfile> getLectureProfile() const;
    std::vector<std::shared_ptr<StandBy>> getStandBys() const { return {}; }
    bool isBorderLunch() const { return false; }

    // ---- Display ----

    std::string getName() const override;
    // Stores the name as given: not trimmed, no notification (a change of display language).
    void renameDirectly(std::string name) { _name = std::move(name); }
    std::string getDescription() const override;
    std::string getFormattedTitle() const;
    // The override, else the course lecture's colour text, else "#FF0000".
    std::string getColor() const override;
    // The course lecture's colour, else the grey fallback with a warning.
    MVColor color() const;

    // ---- Sessions ----

    std::vector<std::string> sessionIDs() const { return _sessionIDs; }
    // The lecture's sessions in id-list order, repairing sessions that lost their lecture.
    std::vector<std::shared_ptr<Session>> sessions();
    // The same list as the open look-up maps of the lecture's school keep it, read into them when
    // they do not hold it yet, without a copy; null when `lookups` are not those maps.
    const std::vector<std::shared_ptr<Session>>* sessionsKeptIn(SchoolLookups& lookups);
    std::vector<std::shared_ptr<Session>> getSessions() override;
    std::shared_ptr<Session> getSessionInOrder(std::int64_t index) const;
    bool addSession(const std::shared_ptr<Session>& session);
    bool addSessionID(const std::string& sessionId);
    bool replaceSession(const Session& oldSession, const Session& newSession);
    // Removes every id not in the set; answers how many; no notification.
    std::int64_t retainSessionIDs(const LiveSessionIds& keep);
    void createAdditionalSessions(std::int64_t count);
    void deleteLastSession();
    void freeAllSessions();
    void free() { freeAllSessions(); }
    void desyncAllSessions();
    void deSynchSessions() { desyncAllSessions(); }
    std::vector<std::shared_ptr<GroupLecture>> getSynchLectures(std::set<const GroupLecture*>* visited = nullptr);
    virtual void setDoOptional(bool value);
    virtual bool isDoOptional() const { return _doOptional; }

    // ---- Rooms ----

    const std::vector<std::string>& roomIDs() const noexcept { return _roomIDs; }
    bool addRoomID(const std::string& roomId);
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;
    virtual bool hasRoom(const std::shared_ptr<RoomInstance>& room) const;
    virtual std::vector<std::shared_ptr<RoomInstance>> rooms() const;
    virtual std::vector<std::shared_ptr<RoomInstance>> getRooms() { return rooms(); }
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    // Whether getEnhancedRoomAssignments lists any room. Checks ask it of every lecture, and most
    // lectures answer with a room of their own, without the list being made.
    bool hasRoomAssignments();
    // The same, for a caller that read the lecture's school (getSchool) already.
    bool hasRoomAssignments(const School* school);
    virtual std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms();
    void freeAllRoomAssignments();

    // ---- Teachers ----

    std::vector<std::string> professorIDs() const { return _professorIDs; }
    // The same list read in place, for readers that neither keep it nor change the lecture meanwhile.
    const std::vector<std::string>& professorIdTexts() const noexcept { return _professorIDs; }
    virtual bool addProfessorID(const std::string& professorId);
    virtual bool removeProfessorID(const std::string& professorId);
    virtual void addProfessor(const std::shared_ptr<Professor>& professor);
    virtual void removeProfessor(const std::shared_ptr<Professor>& professor);
    // A teacher: whether its id text is listed; none: false.
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const override;
    bool hasProfessor(std::int64_t professorId) const;
    bool hasProfessor(std::string_view professorId) const;
    virtual std::vector<std::shared_ptr<Professor>> professors() const;
    std::vector<std::shared_ptr<Professor>> getProfessors() const { return professors(); }

    // ---- Loading and stored form ----

    virtual void setLoading(bool loading) { MVObject::setLoading(loading); }
    // The group-lecture key set; the forms add their own keys.
    virtual nlohmann::ordered_json toJson() const;
    // Writes the text of toJson(); forms whose keys are the base set plus "type" write it
    // without building a tree, the others through their tree.
    virtual void writeJson(JsonTextWriter& out) const;

protected:
    // The base key set followed by "type", as the simple form stores itself.
    void _writeJsonWithType(JsonTextWriter& out, std::string_view type) const;
    explicit GroupLecture(std::string name);

    // The two readers of the group-lecture key set differ in how strict they are.
    enum class GroupLectureForm { simple, multi };
    // Reads every group-lecture key but "name" (the form's reader gave it to the constructor).
    // The simple form switches doOptional through its setter and wants id texts; the multi form
    // stores doOptional directly and takes any element of the id lists in its text form.
    void _readGroupLectureKeys(const nlohmann::ordered_json& map, GroupLectureForm form);

    std::weak_ptr<StudentGroup> _studentGroup;
    std::optional<std::string> _courseLectureID;
    std::optional<std::string> _lectureProfileID;
    std::int64_t _numStudents = 0;
    bool _doOptional = true;
    std::vector<std::string> _sessionIDs;
    std::vector<std::shared_ptr<Session>> _readSessions(School& school);
    std::vector<std::string> _professorIDs;
    std::vector<std::string> _roomIDs;
    bool _checking = false;
    std::optional<std::string> _colorOverride;
    bool _active = true;
    std::string _notes;
    // The teachers and rooms of a lecture its group stopped taking, until the group takes it again;
    // kept while the document is open, not saved.
    std::vector<std::string> _setAsideProfessorIDs;
    std::vector<std::string> _setAsideRoomIDs;

private:
    // Switching the lecture off removes its sessions and forgets its teachers and rooms.
    void _cleanupOptionalResources();
    // Switching it back on generates a week's sessions again.
    void _createOptionalSessions();
};

}  // namespace morvalen
