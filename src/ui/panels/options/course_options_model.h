#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "ui/panels/options/options_panel_rows.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class Course;
class MVObject;
class S;
class StudentGroup;

// The course options page without its widgets: the cycle, the time collection (after a
// confirmation) and the diversification topics and feeder groups of one course. The entity is
// used only when it is a Course. Everything is read from the school at every build.
class CourseOptionsModel : public PanelFlowModel {
public:
    struct TimeCollectionRow {
        IdDropdown dropdown;
        // "course_tc_" + course id + "_" + collection id + "_" + revision ("null" for a missing id):
        // a new key starts the drop-down afresh from the course's collection.
        std::string key;
    };
    struct TopicTile {
        std::int64_t topicId = 0;
        std::string title;
        // Without a main or without a substituted lecture: one line in the error colour.
        bool incomplete = false;
        std::vector<std::string> subtitleLines;
    };
    struct FeederChip {
        std::int64_t groupId = 0;
        std::string label;
        bool selected = false;
        bool enabled = true;
        std::string tooltip;
    };
    struct FeederBlock {
        std::int64_t groupId = 0;
        std::string heading;
        std::vector<FeederChip> chips;
    };

    CourseOptionsModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::shared_ptr<Course> course() const;

    // ---- Grouping ----

    // The school's cycles; the course's cycle selected ("" counts as none).
    TextDropdown cycleRow(const S& texts) const;
    // Stores the cycle when there is a course; rebuilds.
    void chooseCycle(const std::optional<std::string>& cycle);

    // ---- Time structure ----

    // Only with two time collections or more.
    bool showsTimeStructure() const;
    TimeCollectionRow timeCollectionRow() const;
    // Asks for confirmation, then gives the course the collection: every session of its groups is
    // freed and taken off the board, lunch and break are placed again, and the record is sent.
    // A refusal, a cancel or a collection the school no longer holds starts the row afresh.
    Task<void> chooseTimeCollection(std::optional<std::int64_t> collectionId);

    // ---- Diversification ----

    bool showsDiversification() const { return course() != nullptr; }
    std::vector<TopicTile> topicTiles(const S& texts) const;
    std::vector<FeederBlock> feederBlocks(const S& texts) const;
    // The first topic (or one while the course has no diversification group) also makes the
    // group "DIVER " + course name, fed by every normal group.
    Task<void> addTopic();
    Task<void> renameTopic(std::int64_t topicId);
    Task<void> deleteTopic(std::int64_t topicId);
    // The normal group joins or leaves the diversification group's feeders.
    void toggleFeeder(std::int64_t diversificationGroupId, std::int64_t normalGroupId, bool selected);

private:
    Task<std::optional<std::string>> _promptTopicName(std::string initial);

    std::shared_ptr<MVObject> _entity;
    int _revision = 0;
};

}  // namespace morvalen
