#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/comment.h"
#include "objects/live_session_ids.h"
#include "objects/model_fwd.h"
#include "objects/mv_color.h"
#include "objects/panel_schedulable.h"
#include "objects/session_owner.h"
#include "objects/time_preference.h"
#include "statistics/summarizable_mixin.h"
#include "time/mv_interval.h"

namespace morvalen {

class JsonTextWriter;

// One teacher of the school. It refers to what it teaches, attends, supervises and tutors by id
// text; the school resolves those ids on demand.
class Professor : public SummarizableMixin, public SessionOwner, public PanelSchedulable, public Wishable {
public:
    explicit Professor(std::string name = "");
    ~Professor() override;

    std::string className() const override { return "Professor"; }

    // ---- Plain data (stored and written back) ----

    std::int64_t lectureHours = 0;
    std::string email;
    std::string phoneNumber;
    std::string office;
    std::string employmentStatus = "full-time";
    bool compactSessions = false;
    bool balancedDays = false;
    std::int64_t maxTeachingHours = 40;
    std::int64_t preferredTeachingHours = 20;
    bool active = true;
    std::string notes;
    std::optional<std::string> wisherID;
    std::vector<TimePreference> timePreferences;
    std::vector<Comment> comments;

    const std::string& department() const noexcept { return _department; }
    void setDepartment(std::string department) { _department = std::move(department); }
    const std::optional<std::string>& seminar() const noexcept { return _seminar; }
    // Stores and notifies.
    void setSeminar(std::optional<std::string> seminar);
    std::vector<std::string> assignedLectureIDs() const { return _assignedLectureIDs; }

    // ---- Links ----

    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    // Stores the school, notifies, binds the wisher to the main collection, notifies again.
    void setSchool(const std::shared_ptr<School>& school);
    // The school's main collection; none without a school.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    // The standard blue swatch.
    MVColor getColor() const;
    // A teacher has no alias of its own.
    std::string getAlias() const { return ""; }
    std::string getDescription() const override { return getName(); }
    std::shared_ptr<Wisher> getWisher() const override { return _wisher; }
    void setWisher(std::shared_ptr<Wisher> wisher);
    const std::optional<std::string>& profileID() const noexcept { return _profileID; }
    std::shared_ptr<ProfessorProfile> getProfile() const;
    void setProfile(const std::shared_ptr<ProfessorProfile>& profile);
    void setProfileID(std::optional<std::string> profileId);

    // ---- Tutor groups and stand-bys ----

    std::vector<std::string> tutorGroupIDs() const { return _tutorGroupIDs; }
    std::vector<std::string> standByIDs() const { return _standByIDs; }
    void setTutor(const StudentGroup& group);
    void deleteTutor(const StudentGroup& group);
    std::shared_ptr<StudentGroup> getTutor() const;
    std::vector<std::shared_ptr<StudentGroup>> getTutors() const;
    std::vector<std::shared_ptr<StandBy>> getStandBys() const;
    void deleteStandBy(const StandBy& standBy);

    // ---- Lectures and meetings ----

    std::vector<std::string> lectureIDs() const { return _lectureIDs; }
    std::vector<std::string> meetingIDs() const { return _meetingIDs; }
    std::vector<std::string> sessionIDs() const { return _sessionIDs; }
    // The resolved lectures that still list this teacher, cached; may heal lectureIDs.
    std::vector<std::shared_ptr<GroupLecture>> lectures();
    std::vector<std::shared_ptr<Meeting>> meetings() const;
    bool addLecture(const std::shared_ptr<GroupLecture>& lecture);
    void deleteLecture(const std::shared_ptr<GroupLecture>& lecture);
    void removeLectureDirectly(const GroupLecture& lecture);
    bool addMeeting(const std::shared_ptr<Meeting>& meeting);
    void deleteMeeting(const std::shared_ptr<Meeting>& meeting);
    // Appends the meeting's id text unless listed; used where a document names the link one-sided.
    bool addMeetingIDDirectly(const std::string& meetingId);
    std::int64_t retainSessionIDs(const LiveSessionIds& keep);
    void _sortLecturesByName(const School& school);
    void _sortMeetingsByName(const School& school);
    // Sorts the id texts by code unit unless skip is set.
    static void _sortByName(std::vector<std::string>& list, bool skip);

    // An element of a room list being compared: a room (keyed by its id) or a bare room id.
    using RoomKey = std::variant<std::shared_ptr<RoomInstance>, std::int64_t>;
    // Same length, and every key of the first occurs in the second (duplicates not counted).
    static bool _sameRooms(const std::vector<RoomKey>& first, const std::vector<RoomKey>& second);
    // The admission checks of addLecture; false with a warning naming the clash.
    bool _checkGroupSimpleLecture(GroupLecture& lecture);
    bool _checkGroupSubLecture(GroupSubLecture& subLecture);
    template <typename Expect, typename Visit>
    void _visitSessions(const Expect& expect, const Visit& visit);

    // ---- Sessions, counts and summary ----

    void refreshSessions();
    std::vector<std::shared_ptr<Session>> getSessions() override;
    // The sessions getSessions lists, in its order, as pointers into `out` (emptied first): no
    // session's shared count is touched.
    void sessionsInto(std::vector<Session*>& out);
    std::vector<std::shared_ptr<GroupLecture>> groupLectures() const;
    std::vector<std::shared_ptr<MVObject>> getAssignments();
    std::vector<std::shared_ptr<Session>> getUsageForInterval(const MVInterval& interval, std::int64_t week);
    std::int64_t getBusy(const MVInterval& interval);
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections();
    std::int64_t getInSchoolMinutes();
    std::int64_t getNumSessionSlots();
    std::int64_t getNumSessions();
    void refresh();
    std::vector<std::string> getSummaryHeaders() const override { return professorHeaders(); }
    std::vector<SummaryRow> getSummaryContent() override;
    // Empties the session ids and the cached total.
    void free();

    // ---- Life cycle ----

    void releaseResources() override;
    nlohmann::ordered_json toJson() const;
    // Writes the text of toJson() without building its tree.
    void writeJson(JsonTextWriter& out) const;
    static std::shared_ptr<Professor> fromJson(const nlohmann::ordered_json& map);
    // Re-reads the reference lists from the teacher's own map once the whole school exists.
    void restoreChildReferences(const nlohmann::ordered_json& map, const School& school);

private:
    void _invalidateCache() { _cachedNumSessions = -1; }
    std::int64_t _getNumSessions();
    // Whether the teacher is taken during the session's interval by a session other than the
    // admitted lecture's own ones.
    bool _busyDuring(const Session& session, const std::set<std::int64_t>& ownSessionIds);

    std::weak_ptr<School> _school;
    std::vector<std::string> _lectureIDs;
    std::vector<std::string> _sessionIDs;
    std::vector<std::string> _meetingIDs;
    std::vector<std::string> _standByIDs;
    std::vector<std::string> _tutorGroupIDs;
    std::int64_t _cachedNumSessions = -1;
    std::optional<std::vector<std::shared_ptr<GroupLecture>>> _cachedLectures;
    std::optional<std::string> _profileID;
    std::shared_ptr<Wisher> _wisher;
    std::optional<std::vector<SummaryRow>> _summaryContent;
    std::string _department;
    std::optional<std::string> _seminar;
    std::vector<std::string> _assignedLectureIDs;
};

}  // namespace morvalen
