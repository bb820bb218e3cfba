/*
 * Supplies the rows, tiles and chips of the course options page and carries out its edits. The
 * const methods read the school and the course afresh and return plain data; the edits change the
 * course or its groups and request a rebuild, so the page shows what is really stored. Edits that
 * ask the user first are coroutines. They copy what they need before suspending, because the model
 * can go away while a dialog is open, and check the shared alive flag before touching it again.
 */
#include "ui/panels/options/course_options_model.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "ui/panels/panel_dialogs.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::string courseOptionsLectureNames(const std::vector<std::shared_ptr<CourseLecture>>& lectures) {
    std::vector<std::string> names;
    for (const auto& lecture : lectures) names.push_back(lecture->getName());
    return text::join(names, ", ");
}

// Returns a copy, so renameTopic and deleteTopic still have the old name after their dialog, even
// if the course's topics changed meanwhile.
std::optional<DiversificationTopic> courseOptionsTopic(const Course& course, std::int64_t topicId) {
    for (const auto& topic : course.diversificationTopics()) {
        if (topic.id == topicId) return topic;
    }
    return std::nullopt;
}

// Searches groups of both kinds, so a caller that needs a normal or a diversification group must
// check the kind itself, as toggleFeeder does.
std::shared_ptr<StudentGroup> courseOptionsGroup(const Course& course, std::int64_t groupId) {
    for (const auto& group : course.studentGroups()) {
        if (group->id == groupId) return group;
    }
    return nullptr;
}

bool courseOptionsFeeds(const StudentGroup& diversification, std::int64_t normalGroupId) {
    const auto& ids = diversification.feederGroupIds;
    return std::find(ids.begin(), ids.end(), normalGroupId) != ids.end();
}

// The first other diversification group of the course that the normal group already feeds.
std::shared_ptr<StudentGroup> courseOptionsFeederOwner(const Course& course, const StudentGroup& diversification,
                                                       std::int64_t normalGroupId) {
    // The group itself is skipped by id, so feeding it does not count as a conflict. feederBlocks
    // and toggleFeeder both use this test, which keeps the disabled chips and the refused edits in
    // step.
    for (const auto& other : course.diversificationGroups()) {
        if (other->id != diversification.id && courseOptionsFeeds(*other, normalGroupId)) return other;
    }
    return nullptr;
}

}  // namespace

CourseOptionsModel::CourseOptionsModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity)
    : PanelFlowModel(std::move(environment)), _entity(std::move(entity)) {}

std::shared_ptr<Course> CourseOptionsModel::course() const {
    // Null both for a missing entity and for one of another type, so callers check the result
    // before use.
    return std::dynamic_pointer_cast<Course>(_entity);
}

// ---- Grouping ----

TextDropdown CourseOptionsModel::cycleRow(const S& texts) const {
    const auto school = this->school();
    const auto course = this->course();
    std::optional<std::string> current;
    // A deleted cycle leaves its courses holding the empty text, which stands for none.
    if (course && course->cycle && !course->cycle->empty()) current = course->cycle;
    return textDropdown(school ? school->cycles() : std::vector<std::string>{}, current, texts);
}

void CourseOptionsModel::chooseCycle(const std::optional<std::string>& cycle) {
    if (const auto course = this->course()) _guarded("Setting the cycle", [&] { course->setCycle(cycle); });
    // Requested even without a course, so the row goes back to showing the stored state.
    _requestRebuild();
}

// ---- Time structure ----

bool CourseOptionsModel::showsTimeStructure() const {
    const auto school = this->school();
    return school && school->timeCollections().size() >= 2;
}

CourseOptionsModel::TimeCollectionRow CourseOptionsModel::timeCollectionRow() const {
    TimeCollectionRow row;
    const auto school = this->school();
    const auto course = this->course();
    std::shared_ptr<TimeCollection> current;
    if (course) _guarded("Reading the time collection", [&] { current = course->getTimeCollection(); });
    if (school) {
        for (const auto& collection : school->timeCollections()) {
            // The size before the push is the index this collection is about to get. With ids 4, 7
            // and 9 and current id 7, one entry is present when 7 is reached, so selected becomes
            // 1. Without a current collection selected keeps its default.
            if (current && collection->id == current->id)
                row.dropdown.selected = static_cast<int>(row.dropdown.entries.size());
            row.dropdown.entries.push_back({collection->id, collection->getName(), false});
        }
    }
    row.dropdown.enabled = course != nullptr;
    // For course 12 with collection 7 the key is "course_tc_12_7_0" at first. A refused change
    // raises the revision and gives "course_tc_12_7_1", while an accepted change to collection 9
    // alters the collection part instead.
    row.key = "course_tc_" + (course ? std::to_string(course->id) : std::string("null")) + "_" +
              (current ? std::to_string(current->id) : std::string("null")) + "_" + std::to_string(_revision);
    return row;
}

Task<void> CourseOptionsModel::chooseTimeCollection(std::optional<std::int64_t> collectionId) {
    const auto course = this->course();
    const auto school = this->school();
    if (!course || !school || !collectionId) co_return;
    std::shared_ptr<TimeCollection> current;
    _guarded("Reading the time collection", [&] { current = course->getTimeCollection(); });
    // Choosing the collection the course already has ends here, with no question, record or
    // rebuild.
    if (current && current->id == *collectionId) co_return;

    // Copied into the coroutine's frame before it suspends, so that nothing after the dialog has
    // to read these members from a model that may be gone.
    const auto alive = _alive;
    const auto environment = _environment;
    const auto dialogs = _dialogs;
    const auto collection = school->findTimeCollectionById(*collectionId);
    std::optional<bool> answer;
    if (collection && dialogs) {
        const S texts = S::of();
        auto asking = dialogs->confirm(texts.optionsPanelsTimeCollectionChangeTitle(),
                                       texts.optionsPanelsTimeCollectionChangeMessage(), texts.cancel(),
                                       texts.optionsPanelsTimeCollectionChangeConfirm());
        answer = co_await std::move(asking);
    }
    // From here on the model may be gone: only the alive flag says whether it is there.
    if (collection && answer == true) {
        // The confirmed change is made and broadcast even if the panel was closed meanwhile; only
        // the rebuild depends on the model still being there.
        _guarded("Changing the time collection", [&] { school->changeCourseTimeCollection(course, collection); });
        _broadcast(environment, "course", std::to_string(course->id),
                   "Changed time collection of " + course->getName() + " to " + collection->getName());
        if (*alive) _requestRebuild();
        co_return;
    }
    if (*alive) {
        // Nothing changed in the course, so without a new revision the key would stay the same and
        // the drop-down would keep showing the refused choice.
        ++_revision;
        _requestRebuild();
    }
}

// ---- Diversification ----

std::vector<CourseOptionsModel::TopicTile> CourseOptionsModel::topicTiles(const S& texts) const {
    std::vector<TopicTile> tiles;
    const auto course = this->course();
    if (!course) return tiles;
    for (const auto& topic : course->diversificationTopics()) {
        TopicTile tile;
        tile.topicId = topic.id;
        tile.title = topic.name;
        const auto mains = course->lecturesOfTopic(topic.id, DiverRole::main);
        const auto substitutes = course->lecturesOfTopic(topic.id, DiverRole::substitute);
        // One missing side is enough: a topic with two mains and no substitutes gets the single
        // inert line, not a list of its mains.
        tile.incomplete = mains.empty() || substitutes.empty();
        if (tile.incomplete) {
            tile.subtitleLines = {texts.diverTopicInert()};
        } else {
            tile.subtitleLines = {texts.diverMainsLabel() + ": " + courseOptionsLectureNames(mains),
                                  texts.diverSubstitutesLabel() + ": " + courseOptionsLectureNames(substitutes)};
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::vector<CourseOptionsModel::FeederBlock> CourseOptionsModel::feederBlocks(const S& texts) const {
    std::vector<FeederBlock> blocks;
    const auto course = this->course();
    if (!course) return blocks;
    const auto normals = course->normalGroups();
    for (const auto& diversification : course->diversificationGroups()) {
        FeederBlock block;
        block.groupId = diversification->id;
        block.heading = diversification->getName() + " \u2014 " + texts.diverFeedersLabel();
        for (const auto& normal : normals) {
            FeederChip chip;
            chip.groupId = normal->id;
            chip.label = normal->getName();
            chip.selected = courseOptionsFeeds(*diversification, normal->id);
            // A normal group may feed one diversification group at a time. If group 3 feeds D1,
            // its chip is selected and enabled in D1's block, but disabled in D2's block with a
            // tooltip naming D1.
            if (const auto owner = courseOptionsFeederOwner(*course, *diversification, normal->id)) {
                chip.enabled = false;
                chip.tooltip = texts.diverFeederAlreadyFeeds(owner->getName());
            }
            block.chips.push_back(std::move(chip));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Gives none when there are no dialogs or the user backs out, otherwise the trimmed text: "  Lab "
// becomes "Lab". Blanks alone become an empty string, which addTopic and renameTopic treat like a
// cancel. The model is not touched after the suspension.
Task<std::optional<std::string>> CourseOptionsModel::_promptTopicName(std::string initial) {
    const auto dialogs = _dialogs;
    if (!dialogs) co_return std::nullopt;
    const S texts = S::of();
    auto asking = dialogs->askText(texts.diverAddTopic(), texts.diverTopicName(), std::move(initial), texts.cancel(),
                                   texts.add());
    const auto typed = co_await std::move(asking);
    if (!typed) co_return std::nullopt;
    co_return text::trim(*typed);
}

Task<void> CourseOptionsModel::addTopic() {
    const auto course = this->course();
    if (!*_alive || !course) co_return;
    const auto alive = _alive;
    const auto environment = _environment;
    // A raw pointer saved before the prompt; it is used only after the alive check further down.
    MessagesHook* const messages = _messages;
    auto naming = _promptTopicName("");
    const auto name = co_await std::move(naming);
    if (!name || name->empty()) co_return;

    _guarded("Adding a diversification topic", [&] { course->addDiversificationTopic(*name); });
    std::optional<std::string> createdGroup;
    // Tested on every added topic, not just the first, so a course whose diversification groups
    // were all removed gets one again with its next topic.
    if (course->diversificationGroups().empty()) {
        auto group = std::make_shared<StudentGroup>("DIVER " + course->getName());
        group->kind = GroupKind::diversification;
        // No diversification group exists at this point, so no normal group can already feed
        // another one, and all of them can be taken as feeders.
        for (const auto& normal : course->normalGroups()) group->feederGroupIds.push_back(normal->id);
        // Starts as false, which counts as not created. The result is a variant, and only a bool
        // holding true leads to the success message; any other alternative takes the logging
        // branch.
        Course::AddGroupResult added = false;
        _guarded("Adding the diversification group", [&] { added = course->addGroup(group); });
        // The course may answer a group of that name it has already: then nothing was created.
        if (std::holds_alternative<bool>(added) && std::get<bool>(added)) {
            createdGroup = group->getName();
        } else {
            LoggingSystem::logInfo("CourseOptions: no diversification group created for " + course->getName() +
                                   ": the course already holds a group named " + group->getName());
        }
    }
    // Sent before the alive check, so the record goes out even when the panel closed during the
    // prompt. The rebuild and the success message need the live model.
    _broadcast(environment, "course", std::to_string(course->id), "Added diversification topic " + *name);
    if (!*alive) co_return;
    _requestRebuild();
    if (createdGroup && messages) messages->showSuccess(S::of().diverGroupAutoCreated(*createdGroup), std::nullopt);
}

Task<void> CourseOptionsModel::renameTopic(std::int64_t topicId) {
    const auto course = this->course();
    if (!course) co_return;
    const auto topic = courseOptionsTopic(*course, topicId);
    if (!topic) co_return;
    const auto alive = _alive;
    const auto environment = _environment;
    auto naming = _promptTopicName(topic->name);
    const auto name = co_await std::move(naming);
    // The comparison uses the name from before the prompt. Since the answer is trimmed, confirming
    // "Lab " for a topic called "Lab" counts as unchanged and sends no record.
    if (!name || name->empty() || *name == topic->name) co_return;
    _guarded("Renaming a diversification topic", [&] { course->renameDiversificationTopic(topicId, *name); });
    _broadcast(environment, "course", std::to_string(course->id), "Renamed diversification topic to " + *name);
    if (*alive) _requestRebuild();
}

Task<void> CourseOptionsModel::deleteTopic(std::int64_t topicId) {
    const auto course = this->course();
    if (!course) co_return;
    const auto topic = courseOptionsTopic(*course, topicId);
    const auto dialogs = _dialogs;
    if (!topic || !dialogs) co_return;
    const auto alive = _alive;
    const auto environment = _environment;
    const S texts = S::of();
    // Counted before the question, because the message tells the user how many lectures belong to
    // the topic.
    const auto count = static_cast<long long>(course->lecturesOfTopic(topicId).size());
    auto asking = dialogs->confirm(texts.diverDeleteTopicTitle(), texts.diverDeleteTopicMessage(topic->name, count),
                                   texts.cancel(), texts.delete_());
    const auto answer = co_await std::move(asking);
    // Both cancel (false) and a dismissed dialog (none) stop here, with the topic kept.
    if (answer != true) co_return;
    _guarded("Deleting a diversification topic", [&] { course->deleteDiversificationTopic(topicId); });
    _broadcast(environment, "schedule", std::to_string(course->id), "Deleted diversification topic " + topic->name);
    if (*alive) _requestRebuild();
}

void CourseOptionsModel::toggleFeeder(std::int64_t diversificationGroupId, std::int64_t normalGroupId, bool selected) {
    // Also a refused toggle shows the chips as the model has them again.
    _requestRebuild();
    const auto course = this->course();
    if (!course) return;
    const auto diversification = courseOptionsGroup(*course, diversificationGroupId);
    const auto normal = courseOptionsGroup(*course, normalGroupId);
    // The ids must name one group of each kind; swapped ids or two groups of the same kind are
    // refused.
    if (!diversification || !normal || !diversification->isDiversification() || normal->isDiversification()) return;
    // A group that courseOptionsFeeds another diversification group is not offered here.
    if (courseOptionsFeederOwner(*course, *diversification, normalGroupId)) return;
    // A reference to the group's own list, so the edits below change the stored feeders directly.
    auto& ids = diversification->feederGroupIds;
    const auto found = std::find(ids.begin(), ids.end(), normalGroupId);
    // Stops when the list already matches the request. This prevents duplicate ids and ensures
    // that found points at an element when erase is reached. With feeders 3 and 5, selecting 3
    // does nothing, while deselecting 3 leaves only 5.
    if (selected == (found != ids.end())) return;
    if (selected) {
        ids.push_back(normalGroupId);
    } else {
        ids.erase(found);
    }
    _broadcast(_environment, "group", std::to_string(diversification->id),
               "Changed feeders of " + diversification->getName());
}

}  // namespace morvalen
