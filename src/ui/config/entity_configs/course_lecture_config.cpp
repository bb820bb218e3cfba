/*
 * Describes the lecture list of one course, together with the display name and type colour its
 * cells use. The generator is not the school but the course found in the tree selection, and the
 * list, add, remove and dialog callbacks cast it back to Course. Break and Lunch are recognised by
 * their negative ids, which decide both the name shown and whether a delete reason is given. Name
 * cell, name order and search all go through courseLectureDisplayName, so they work on the same
 * text.
 */
#include "ui/config/entity_configs/course_lecture_config.h"

#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Expects seven characters, a leading sign and six hex digits: "#1976D2" loses its first
// character, parses to 0x1976D2 and becomes 0xFF1976D2. Any other length leaves rgb at 0, which is
// opaque black. The digits must be valid hex, as std::stoul throws when it can't convert anything.
std::uint32_t argbOf(const MVColor& color) {
    const std::string& hex = color.hex();
    std::uint32_t rgb = 0;
    if (hex.size() == 7) rgb = static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
    return 0xFF000000u | rgb;
}

}  // namespace

std::string courseLectureDisplayName(const CourseLecture& lecture) {
    // Tests the id and not the stored name, so the two special lectures follow the current
    // language whatever name they hold.
    if (lecture.id == -11) return appStrings().sessionBreak();
    if (lecture.id == -10) return appStrings().sessionLunch();
    return lecture.getName();
}

// Accepts two spellings for lab and for practice, so "Lab" and "LABORATORY" are both green. An
// empty or unlisted type is grey.
std::uint32_t lectureTypeColor(const std::string& lectureType) {
    const std::string type = text::toLower(lectureType);
    if (type == "theory") return cells::blue700;
    if (type == "lab" || type == "laboratory") return cells::green700;
    if (type == "seminar") return cells::purple700;
    if (type == "practice" || type == "practical") return cells::orange700;
    return cells::grey700;
}

EntityConfiguration<CourseLecture> courseLectureConfig() {
    using Item = std::shared_ptr<CourseLecture>;
    const S s = appStrings();
    EntityConfiguration<CourseLecture> config;
    config.entityName = s.lecture();
    config.entityNamePlural = s.lectures();
    config.icon = "school";
    config.getGeneratorFromTreeSelection = [](DataEnvironment&, const std::optional<TreeSelectionMessage>& message) {
        std::shared_ptr<MVObject> generator;
        // The checks run in this order so that front() is reached only with a message, a fitting
        // node type and a non-empty selection. Otherwise the generator stays null. With several
        // entities selected, the first one is used.
        if (message && (message->nodeType() == TreeNodeType::course || message->nodeType() == TreeNodeType::lectures) &&
            !message->selectedEntities()->empty()) {
            generator = generatorAs<Course>(message->selectedEntities()->front(), "Course");
        }
        return generator;
    };
    config.getList = [](const auto& generator) { return generatorAs<Course>(generator, "Course")->courseLectures(); };
    // Ends in one of three ways: the new item when the course takes it, the course's own lecture
    // when the name is taken, or a StateError. A caller can tell the first two apart by comparing
    // the returned pointer with the item it passed.
    config.addObject = [](const auto& generator, const Item& item) {
        const auto course = generatorAs<Course>(generator, "Course");
        if (course->addLecture(item)) {
            LogSink::write("Course lecture added successfully: " + item->getName() +
                           " (ID: " + std::to_string(item->id) + ")");
            return item;
        }
        LogSink::write("Failed to add course lecture: " + item->getName());
        // A taken name gives back the course's lecture of that name, which the list reports.
        const std::string wanted = text::toLower(text::trim(item->getName()));
        // Both names are trimmed and lower-cased, so " Algebra " finds "algebra".
        for (const auto& lecture : course->courseLectures()) {
            if (text::toLower(text::trim(lecture->getName())) == wanted) return lecture;
        }
        // Reached only when the course refused the item and holds no lecture of that name, so
        // there is nothing to hand back.
        throw StateError("Add failed");
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        const auto course = generatorAs<Course>(generator, "Course");
        for (const auto& lecture : course->courseLectures()) {
            if (lecture->id == id) {
                course->deleteLecture(lecture);
                // Returns straight after the deletion, so the loop never steps on through a list
                // that deleteLecture may have changed. An unknown id throws, so this callback
                // never returns false.
                return true;
            }
        }
        throw StateError("Lecture not found");
    };
    const auto groupCount = [](const Item& l) { return static_cast<long long>(l->groupLectures().size()); };
    // Sorts by the name as displayed, so Break and Lunch take their place by the translated word.
    const auto lowerName = [](const Item& l) { return text::toLower(courseLectureDisplayName(*l)); };
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& l) {
             // Starts as an icon avatar to get the icon, name and shades filled in, since the
             // swatch avatar draws those too. Then only the kind is switched and the square's
             // colour added.
             Cell cell = cells::iconAvatar(courseLectureDisplayName(*l), "school", 0xFFE65100, 0xFFFFE0B2, 18);
             cell.kind = CellKind::swatchAvatar;
             cell.swatchColor = argbOf(l->color());
             return cell;
         },
         [lowerName](const Item& a, const Item& b) { return text::compareUtf16(lowerName(a), lowerName(b)); }},
        {s.standByDialogTypeLabel(), "type", true, false,
         [](const Item& l) {
             Cell cell;
             // The type is drawn as stored, while its colour and order ignore case. An empty type
             // gives an empty cell, not a "-".
             cell.text = l->lectureType;
             cell.weight = 500;
             cell.color = lectureTypeColor(l->lectureType);
             cell.ellipsis = true;
             return cell;
         },
         [](const Item& a, const Item& b) {
             return text::compareUtf16(text::toLower(a->lectureType), text::toLower(b->lectureType));
         }},
        {s.courseLectureConfigLabelSessionsPerWeek(), "sessions", true, true,
         [](const Item& l) { return cells::count(l->sessionsPerWeek(), cells::blue700); },
         [](const Item& a, const Item& b) { return cells::compareCounts(a->sessionsPerWeek(), b->sessionsPerWeek()); }},
        {s.courseLectureConfigLabelHoursPerWeek(), "hours", true, true,
         [](const Item& l) { return cells::count(l->sessionsPerWeek(), cells::green700); },
         [](const Item& a, const Item& b) { return cells::compareCounts(a->sessionsPerWeek(), b->sessionsPerWeek()); }},
        {s.groups(), "groups", true, true,
         [groupCount](const Item& l) { return cells::count(groupCount(l), cells::purple700); },
         [groupCount](const Item& a, const Item& b) { return cells::compareCounts(groupCount(a), groupCount(b)); }},
        {s.professorConfigLabelStatus(), "active", true, false,
         [](const Item& l) {
             // Fetched whenever a cell is built, so the chip's word follows the current language,
             // unlike the headings copied from s above.
             const S t = appStrings();
             return cells::chip(l->active ? t.groupLectureOptionsPanelActive() : t.professorConfigStatusInactive(),
                                l->active);
         },
         [](const Item& a, const Item& b) { return cells::compareFlagFirst(a->active, b->active); }},
    };
    config.emptyStateMessage = s.courseLectureConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto& generator) {
        // One dialog serves both cases: a null lecture here means add, while the edit builder
        // below passes the existing one.
        return dialogs.courseLecture(environment, generatorAs<Course>(generator, "Course"), nullptr);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto& generator,
                                  const Item& item) {
        return dialogs.courseLecture(environment, generatorAs<Course>(generator, "Course"), item);
    };
    config.searchMatcher = [](const Item& l, const std::string& search) {
        return cells::matches(courseLectureDisplayName(*l), search) || cells::matches(l->lectureType, search) ||
               (l->seminar() && cells::matches(*l->seminar(), search));
    };
    config.cannotDeleteReason = [](const Item& l) {
        // Every negative id is refused, which covers -10 and -11; ids from 0 up get no reason.
        return l->id < 0 ? std::optional<std::string>(appStrings().courseLectureConfigCannotDeleteSystem())
                         : std::nullopt;
    };
    config.hasRelationships = [groupCount](const Item& l) { return groupCount(l) > 0; };
    config.relationshipWarning = [groupCount](const Item& l) {
        const long long count = groupCount(l);
        // Empty exactly when hasRelationships is false, because both use groupCount.
        return count == 0 ? std::string() : appStrings().courseLectureConfigRelationshipWarning(count);
    };
    return config;
}

}  // namespace morvalen
