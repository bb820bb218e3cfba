#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "objects/sessions/session.h"

namespace morvalen {

// A session that stands for several synchronised sessions (its children), placed as one unit.
// While a session is a child, its lecture's sessionIDs hold this multi-session's id in its place.
class MultiSession : public Session {
public:
    MultiSession() = default;

    std::string className() const override { return "MultiSession"; }
    // Its own lecture's school, else the school of its children's lectures.
    std::shared_ptr<School> documentSchool() const override;

    // Nesting depth beyond which resource aggregation gives up (a chain read from a document).
    static constexpr int maxResourceDepth = 10;

    // 0 even weeks, 1 odd weeks, 2 every week.
    std::int64_t weekPattern = 2;
    // When true, the two child lists are read apart.
    bool evenOdd = false;

    // Selector 2 in every call of the school model: see the definition for 0, 1 and others.
    std::vector<std::shared_ptr<Session>> getChildSessions(int which) const;
    std::size_t getNumChildSessions() const { return getChildSessions(2).size(); }
    // The children, or the multi-session itself when it has none.
    std::vector<std::shared_ptr<Session>> getSessions(int which);
    std::shared_ptr<MultiSession> getSession(const std::shared_ptr<RoomInstance>& room = nullptr);
    bool isEvenOdd() const noexcept { return evenOdd; }
    std::int64_t getWeekPattern() const noexcept { return weekPattern; }
    // Whether `roomID` names the room.
    bool hasRoom(const std::shared_ptr<RoomInstance>& room) const;
    // The name, then " (Even weeks)", " (Odd weeks)" or " (Every week)" by the week pattern.
    std::string getDescription() const override;
    // The distinct student groups of all children; the argument is not used. A multi-session met
    // again while its own groups are collected (a cycle in a document) adds nothing.
    std::vector<std::shared_ptr<StudentGroup>> getGroups() override;
    std::vector<std::shared_ptr<StudentGroup>> getGroups(const std::shared_ptr<Professor>&) { return getGroups(); }
    // The resources' week code of a week pattern: 0 → 1 (even), 1 → 2 (odd), anything else → 0.
    static std::int64_t weekCode(std::int64_t pattern);

    // Adds a child (or every child of another multi-session); false with a warning on a
    // time-collection or length mismatch.
    bool addSession(const std::shared_ptr<Session>& session);
    // Puts one session into both lists and takes it over from its previous holder.
    void _addLectureSession(const std::shared_ptr<Session>& child);
    // Removes a child and releases it; a multi-session left with one child dissolves.
    bool _deleteSessionInstance(const std::shared_ptr<Session>& session);
    // Turns the child ids read from a document into children.
    void resolveChildSessions(School& school);
    std::vector<std::shared_ptr<MultiLectureSession>> getMultiLectures() const { return {}; }

    std::shared_ptr<SessionResources> generateResources(int depth = 0,
                                                        std::set<std::string>* visited = nullptr) override;
    nlohmann::ordered_json toJson() const override;
    void fromJson(const nlohmann::ordered_json& map) override;

    const std::vector<std::shared_ptr<Session>>& childSessions() const noexcept { return _childSessions; }
    const std::optional<std::vector<std::shared_ptr<Session>>>& childSessions2() const noexcept {
        return _childSessions2;
    }
    const std::optional<std::vector<std::string>>& pendingChildSessionIDs() const noexcept { return _childSessionIDs; }
    const std::optional<std::vector<std::string>>& pendingChildSession2IDs() const noexcept {
        return _childSession2IDs;
    }

protected:
    // Gives a child back to its lecture: the lecture lists it again, it is free and unplaced.
    void _releaseChild(const std::shared_ptr<Session>& child);
    void _restoreParentLecture(School& school, Session& child);
    std::shared_ptr<SessionResources> _mergeChildResources(const std::vector<std::shared_ptr<Session>>& children,
                                                           int depth, const std::set<std::string>& visited);

    std::vector<std::shared_ptr<Session>> _childSessions;
    std::optional<std::vector<std::shared_ptr<Session>>> _childSessions2;
    // Ids read from a document, until resolveChildSessions.
    std::optional<std::vector<std::string>> _childSessionIDs;
    std::optional<std::vector<std::string>> _childSession2IDs;

private:
    bool _collectingGroups = false;
};

}  // namespace morvalen
