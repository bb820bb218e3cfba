/*
 * Turns a panel descriptor and the current selection into a panel, reusing earlier ones from a
 * small cache. createPanel forms a key, looks it up and, when no usable entry exists, lets
 * instantiatePanel match the type name, check the entity and fill a build request. The panel
 * itself comes from a builder that was registered under its class name, so registration has to
 * come before the first request for that class. An entity of the wrong kind mostly yields an error
 * panel, while an unknown type or a missing builder throws. Cache, builders and clock share one
 * static state without a lock, so the calls belong on one thread.
 */
#include "ui/panels/panel_factory.h"

#include <map>
#include <typeinfo>

#include "environment/data_environment.h"
#include "interfaces/wishable.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/panel_schedulable.h"
#include "objects/professable.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/roomable.h"
#include "objects/student_group.h"
#include "ui/config/entity_configs/course_config.h"
#include "ui/config/entity_configs/course_lecture_config.h"
#include "ui/config/entity_configs/meeting_config.h"
#include "ui/config/entity_configs/professor_config.h"
#include "ui/config/entity_configs/room_config.h"
#include "ui/config/entity_configs/stand_by_config.h"
#include "ui/config/entity_configs/student_group_config.h"
#include "ui/panels/error_panel.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

using Time = std::chrono::system_clock::time_point;

// One cached panel. The shared pointer keeps the panel alive while it is cached, and the access
// time decides which entry is evicted first.
struct CacheEntry {
    std::string key;
    std::shared_ptr<BasePanel> panel;
    Time accessed;
};

struct FactoryState {
    std::vector<CacheEntry> cache;  // insertion order
    // Looked up by exact panel class name, unlike the requested panel types, which are matched by
    // substring.
    std::map<std::string, PanelFactory::Builder> builders;
    // When empty, the system clock is used.
    std::function<Time()> now;
};

// A local static is created on first use, so builders may be registered even while other static
// objects are still being initialised.
FactoryState& state() {
    static FactoryState instance;
    return instance;
}

Time now() {
    return state().now ? state().now() : std::chrono::system_clock::now();
}

// The pointer leads into the vector and is good only until an entry is added or removed. A linear
// search is enough for a cache held to PanelFactory::capacity entries.
CacheEntry* findEntry(const std::string& key) {
    for (auto& entry : state().cache) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void evictLeastRecentlyUsed() {
    auto& cache = state().cache;
    if (cache.empty()) return;
    std::size_t pick = 0;
    for (std::size_t index = 1; index < cache.size(); ++index) {
        // The strict comparison lets the earlier inserted entry go first on a tie: with access
        // times 5, 2, 2 the entry at index 1 is picked.
        if (cache[index].accessed < cache[pick].accessed) pick = index;
    }
    // Copied because erasing destroys the entry, and the trace message still needs its key.
    const std::string key = cache[pick].key;
    // Gives up only the cache's own reference; a panel that is held elsewhere lives on.
    cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(pick));
    DeveloperLog::trace("PanelFactory: Evicted panel " + key + " from cache");
}

void addToCache(const std::string& key, std::shared_ptr<BasePanel> panel) {
    auto& cache = state().cache;
    // An entry with this key exists when createPanel found one for another document or message
    // bus. It is replaced in place, so nothing else is evicted and the insertion order stays.
    if (CacheEntry* existing = findEntry(key)) {
        existing->panel = std::move(panel);
        existing->accessed = now();
    } else {
        // Makes room before adding, so a full cache loses one entry, gains one and keeps its size.
        if (cache.size() >= PanelFactory::capacity) evictLeastRecentlyUsed();
        cache.push_back({key, std::move(panel), now()});
    }
    DeveloperLog::trace("PanelFactory: Cached panel " + key + " (cache size: " + std::to_string(cache.size()) + "/" +
                        std::to_string(PanelFactory::capacity) + ")");
}

// Gives messages a name even without an object, so the error paths need no null check of their
// own.
std::string objectTypeName(const std::shared_ptr<MVObject>& object) {
    return object ? object->className() : "null";
}

std::shared_ptr<BasePanel> errorPanel(const std::shared_ptr<DataEnvironment>& environment, std::string message,
                                      std::string details) {
    return std::make_shared<ErrorPanel>(environment, std::move(message), std::move(details));
}

std::string notImplementedText(const std::string& panelType) {
    return "Panel type " + panelType +
           " not yet implemented in PanelFactory. Add panel instantiation logic in _instantiatePanel method.";
}

// The builder of the matched class, or the not-implemented error of a type nobody builds yet.
std::shared_ptr<BasePanel> build(const std::string& panelClass, PanelBuildRequest request) {
    // The lookup uses the class name, while the error text names the requested type. The two can
    // differ: GroupLectureTabbedView is built by the builder of GroupLectureTabbedPanel.
    const auto found = state().builders.find(panelClass);
    if (found == state().builders.end()) throw PanelNotImplementedError(notImplementedText(request.panelType));
    auto panel = found->second(request);
    // A builder that returns null counts as missing. This keeps null out of the cache, whose
    // entries createPanel and dropPanelsOf dereference without a check.
    if (!panel) throw PanelNotImplementedError(notImplementedText(request.panelType));
    return panel;
}

// Null when the entity passes; else the error panel that names the missing interface.
std::shared_ptr<BasePanel> validateInterface(const std::shared_ptr<DataEnvironment>& environment,
                                             const std::shared_ptr<MVObject>& entity, const std::string& interfaceName,
                                             bool passes) {
    // The caller works out passes with implements, since the interface is known there as a type
    // and here only as a name for the messages. A null return means go on; anything else is the
    // panel to show instead.
    if (entity && passes) return nullptr;
    LogSink::write("PanelFactory: Interface validation failed for " + interfaceName);
    return errorPanel(environment, "The selected entity does not support this panel.",
                      "Required interface: " + interfaceName + "\nEntity type: " + objectTypeName(entity) +
                          "\n\nPlease ensure the entity implements the " + interfaceName + " interface.");
}

// A run-time cast, so derived classes pass too, and an interface is found even when MVObject
// itself does not derive from it. Null never passes.
template <typename Interface>
bool implements(const std::shared_ptr<MVObject>& entity) {
    return entity && dynamic_cast<Interface*>(entity.get()) != nullptr;
}

bool isCourseLecture(const std::shared_ptr<MVObject>& entity) {
    return implements<CourseLecture>(entity);
}

// Writes the long explanation under the wishes error. wishesPanel calls it only after both of its
// checks have failed, which is why the two validation lines are fixed at false.
std::string wishesDiagnostics(const std::shared_ptr<MVObject>& entity) {
    const std::string type = objectTypeName(entity);
    const std::string id = entity ? std::to_string(entity->id) : "unknown";
    const auto offers = [](bool value) { return std::string(value ? "true" : "false"); };
    const bool hasStandBys = implements<Professor>(entity) || implements<Room>(entity) ||
                             implements<CourseLecture>(entity) || implements<GroupLecture>(entity) ||
                             implements<Meeting>(entity) || implements<StudentGroup>(entity);
    std::string rule;
    for (int i = 0; i < 40; ++i) rule += "\u2501";
    const std::vector<std::string> lines = {
        "DIAGNOSTIC infoRMATION:",
        rule,
        "",
        "Entity Details:",
        "  \u2022 Runtime Type: " + type,
        "  \u2022 Entity ID: " + id,
        "",
        "Interface Validation:",
        "  \u2022 Implements Wishable: false",
        "  \u2022 Is Known Wishable Type: false",
        "",
        "Method Availability:",
        "  \u2022 getWisher(): " + offers(implements<Wishable>(entity)),
        "  \u2022 getId(): " + offers(entity != nullptr),
        "  \u2022 isBorder(): " + offers(false),
        "  \u2022 isBorderLunch(): " + offers(implements<GroupLecture>(entity)),
        "  \u2022 getStandBys(): " + offers(hasStandBys),
        "",
        "Expected Types:",
        "  \u2022 Professor",
        "  \u2022 Room",
        "  \u2022 CourseLecture",
        "  \u2022 Meeting",
        "",
        "RESOLUTION SUGGESTIONS:",
        rule,
        "",
        "1. Verify Entity Type:",
        "   The selected entity (" + type + ") does not",
        "   support time preferences. Please select one of the",
        "   supported entity types listed above.",
        "",
        "2. Check Tree Selection:",
        "   Ensure you are clicking on a Professor, Room,",
        "   CourseLecture, or Meeting node in the tree view.",
        "",
        "3. Reload Document:",
        "   Try closing and reopening the document to ensure",
        "   all entity relationships are properly restored.",
        "",
        "4. Check Console Logs:",
        "   Review the debug console for detailed validation",
        "   logs that may provide additional context.",
    };
    std::string report;
    // Every line gets a newline, the last one included.
    for (const auto& line : lines) report += line + "\n";
    return report;
}

// Accepts an entity on either of two grounds: it implements Wishable, or it is one of the listed
// classes. The error panels separate having no selection from having an unsuitable one.
std::shared_ptr<BasePanel> wishesPanel(PanelBuildRequest request) {
    const auto& entity = request.entity;
    if (!entity) {
        LogSink::write("PanelFactory: WishesPanel requested without an entity");
        return errorPanel(request.environment, "No entity selected for Wishes Panel.",
                          "Please select a Professor, Room, CourseLecture, or Meeting.");
    }
    const bool wishable = implements<Wishable>(entity);
    const bool knownType = implements<Professor>(entity) || implements<RoomInstance>(entity) ||
                           implements<CourseLecture>(entity) || implements<Meeting>(entity) ||
                           implements<GroupLecture>(entity);
    DeveloperLog::trace("PanelFactory: WishesPanel probe for " + entity->className() + ": implements Wishable: " +
                        (wishable ? "true" : "false") + ", known wishing type: " + (knownType ? "true" : "false"));
    if (wishable || knownType) {
        // An entity accepted through the interface alone is logged, so that a class absent from
        // the list can be noticed.
        if (!knownType)
            LogSink::write("PanelFactory: " + entity->className() +
                           " is not a known wishing type; accepted as Wishable");
        // entity is a reference into request, so it must not be read once request has been moved.
        return build("WishesPanel", std::move(request));
    }
    return errorPanel(request.environment, "Entity does not support wishes", wishesDiagnostics(entity));
}

// Rows 32 to 36: an entity of one kind, else an error panel that says which kind was expected.
template <typename Kind>
std::shared_ptr<BasePanel> kindPanel(const std::string& panelClass, const std::string& expected,
                                     const std::string& message, PanelBuildRequest request) {
    const auto& entity = request.entity;
    DeveloperLog::trace("PanelFactory: Creating " + panelClass + " (expects " + expected + ") for entity id " +
                        (entity ? std::to_string(entity->id) : "null"));
    // The kind is tested before request is moved. On failure nothing has been moved, so the error
    // panel below can still read the entity and the environment.
    if (implements<Kind>(entity)) return build(panelClass, std::move(request));
    LogSink::write("PanelFactory: " + panelClass + " requires a " + expected + " entity");
    return errorPanel(request.environment, message,
                      "Expected: " + expected + "\nReceived: " + objectTypeName(entity) + "\n\nPlease select a " +
                          expected + " from the tree.");
}

// Chooses the kind of object and its configuration from the part in angle brackets;
// ObjectGeneratorList<Room>, for example, gives the kind Room and roomConfig().
std::shared_ptr<BasePanel> objectGeneratorList(PanelBuildRequest request) {
    // A reference into request, valid until the move in the last line.
    const std::string& type = request.panelType;
    DeveloperLog::trace("PanelFactory: Creating ObjectGeneratorListPanel, panelTypeName=" + type);
    // The list is about a kind of object, not about the selected one. The environment and the
    // message bus stay in the request.
    request.entity = nullptr;
    if (text::contains(type, "<Professor>")) {
        request.listKind = "Professor";
        request.configuration = professorConfig();
    } else if (text::contains(type, "<Room>")) {
        request.listKind = "Room";
        request.configuration = roomConfig();
    } else if (text::contains(type, "<Course>")) {
        request.listKind = "Course";
        request.configuration = courseConfig();
    } else if (text::contains(type, "<Meeting>")) {
        request.listKind = "Meeting";
        request.configuration = meetingConfig();
    } else if (text::contains(type, "<StandBy>")) {
        request.listKind = "StandBy";
        request.configuration = standByConfig();
    } else if (text::contains(type, "<StudentGroup>")) {
        request.listKind = "StudentGroup";
        request.configuration = studentGroupConfig();
    } else if (text::contains(type, "<Lecture>")) {
        request.listKind = "CourseLecture";
        request.configuration = courseLectureConfig();
    } else {
        // A kind without a branch throws here, before any builder is asked.
        throw PanelNotImplementedError("ObjectGeneratorList type " + type +
                                       " not yet implemented. Add configuration mapping in _instantiatePanel method.");
    }
    return build("ObjectGeneratorListPanel", std::move(request));
}

// Matches the type name by substring, from top to bottom, and the first match wins. A new type
// whose name contains one that is tested earlier would be taken by that branch, so its test has to
// come first. The helpers receive copies of the request, which keeps the references used here
// valid.
std::shared_ptr<BasePanel> instantiatePanel(const std::string& type,
                                            const std::shared_ptr<DataEnvironment>& environment,
                                            const PanelEntity& entity, const std::shared_ptr<MessageBus>& messageBus) {
    PanelBuildRequest request;
    request.panelType = type;
    request.environment = environment;
    request.entity = entity.object;
    request.messageBus = messageBus;
    // A list stands for the entity only where a panel takes lists; elsewhere its first object does.
    if (!request.entity && entity.list && !entity.list->empty()) request.entity = entity.list->front();
    // Refers to the request's entity, so for a list it is the first object and the interface
    // checks below look at that one.
    const auto& object = request.entity;
    // A request with only the type and the environment, for panels that work on the document as a
    // whole and get neither the selection nor the message bus.
    const auto bare = [&] {
        PanelBuildRequest plain;
        plain.panelType = type;
        plain.environment = environment;
        return plain;
    };
    // Lets panels that take several lectures read one field in both cases: a selected list is
    // shared as it is, and a single object is wrapped in a list of one.
    const auto lectureList = [&] {
        PanelBuildRequest withList = bare();
        if (entity.list) {
            withList.lectures = entity.list;
        } else {
            withList.lectures = std::make_shared<SelectedEntities>(SelectedEntities{entity.object});
        }
        return withList;
    };

    if (text::contains(type, "ObjectGeneratorList")) return objectGeneratorList(request);
    if (text::contains(type, "SummarizableStatisticsPanel")) return build("SummarizableStatisticsPanel", request);
    if (text::contains(type, "SchoolStatisticsPanel")) return build("SchoolStatisticsPanel", bare());
    if (text::contains(type, "SynchronisationPanel")) return build("SynchronisationPanel", lectureList());
    if (text::contains(type, "ItineraryPanel")) return build("ItineraryPanel", lectureList());
    if (text::contains(type, "CourseOptionalLecturesPanel")) return build("CourseOptionalLecturesPanel", request);
    if (text::contains(type, "CourseOptionsPanel")) return build("CourseOptionsPanel", request);
    if (text::contains(type, "ProfessorOptionsPanel")) return build("ProfessorOptionsPanel", request);
    if (text::contains(type, "GroupLectureOptionsPanel")) return build("GroupLectureOptionsPanel", request);
    if (text::contains(type, "EasyOptionsPanel")) return build("EasyOptionsPanel", request);
    // The short name is compared as a whole, because as a substring it would also match
    // LectureProfileManagementPanel and give that the professor mode.
    if (text::contains(type, "ProfessorProfileManagementPanel") || type == "ProfileManagementPanel") {
        auto withMode = bare();
        withMode.mode = "ProfessorProfile";
        return build("ProfileManagementPanel", std::move(withMode));
    }
    if (text::contains(type, "LectureProfileManagementPanel")) {
        auto withMode = bare();
        // Both profile pages share one panel class, and the mode tells its builder which kind of
        // profile to manage.
        withMode.mode = "LectureProfile";
        return build("ProfileManagementPanel", std::move(withMode));
    }
    if (text::contains(type, "LectureGeneralPanel")) {
        if (auto refused = validateInterface(environment, object, "Professable", implements<Professable>(object))) {
            return refused;
        }
        // object cannot be null here, since validateInterface refuses a missing entity.
        DeveloperLog::trace("PanelFactory: Creating LectureGeneralPanel for entity: " + object->className());
        return build("LectureGeneralPanel", request);
    }
    for (const char* configurationPanel : {"CourseLectureConfigurationPanel", "AllGroupsProfessorPanel"}) {
        if (text::contains(type, configurationPanel)) {
            if (!isCourseLecture(object)) {
                // These two panels throw for a wrong entity instead of returning an error panel,
                // so nothing is cached for the request.
                throw TypeError(std::string(configurationPanel) + " needs a CourseLecture, not " +
                                objectTypeName(object));
            }
            return build(configurationPanel, request);
        }
    }
    if (text::contains(type, "GroupGeneralPanel")) return build("GroupGeneralPanel", request);
    if (text::contains(type, "LectureGroupPanel")) return build("LectureGroupPanel", request);
    if (text::contains(type, "LectureRelationshipPanel")) return build("LectureRelationshipPanel", request);
    for (const char* bareClass :
         {"SessionRelationsPanel", "FreeFormPanel", "SeminarsCyclesPanel", "TimeCollectionPanel"}) {
        // The builder is looked up by the name from this list, not by the full type text that
        // contains it.
        if (text::contains(type, bareClass)) return build(bareClass, bare());
    }
    if (text::contains(type, "MeetingPanel")) return build("MeetingPanel", request);
    if (text::contains(type, "RoomSessionSelector")) return build("RoomSessionSelector", request);
    for (const char* standBy : {"StandByCandidateSelectPanel", "StandByTimeSlotAssignPanel",
                                "StandByProfessorAssignPanel", "StandByTimeTablePanel"}) {
        if (text::contains(type, standBy)) return build(standBy, bare());
    }
    if (text::contains(type, "WishesPanel")) return wishesPanel(request);
    if (text::contains(type, "FixSessionsPanel")) {
        // The check comes before build, so a builder for this class is never run with an entity
        // that lacks the interface.
        if (auto refused =
                validateInterface(environment, object, "PanelSchedulable", implements<PanelSchedulable>(object))) {
            return refused;
        }
        return build("FixSessionsPanel", request);
    }
    if (text::contains(type, "RoomSelector")) {
        if (auto refused = validateInterface(environment, object, "Roomable", implements<Roomable>(object))) {
            return refused;
        }
        return build("RoomSelector", request);
    }
    if (text::contains(type, "GroupLectureTabbedView")) {
        // The requested name ends in View, but the builder is registered under a name ending in
        // Panel. The SubLecturesTab types below are renamed in the same way.
        return kindPanel<GroupLecture>("GroupLectureTabbedPanel", "GroupLecture",
                                       "Invalid entity for GroupLecture view", request);
    }
    if (text::contains(type, "GroupSubLectureTabbedView")) {
        return kindPanel<GroupSubLecture>("GroupSubLectureTabbedView", "GroupSubLecture",
                                          "Invalid entity for GroupSubLecture view", request);
    }
    if (text::contains(type, "GroupLectureSubLecturesTab")) {
        return kindPanel<GroupMultiLecture>("GroupLectureSubLecturesPanel", "GroupMultiLecture",
                                            "Invalid entity for SubLectures tab", request);
    }
    if (text::contains(type, "CourseLectureSubLecturesTab")) {
        return kindPanel<CourseMultiLecture>("CourseLectureSubLecturesPanel", "CourseMultiLecture",
                                             "Invalid entity for SubLectures tab", request);
    }
    if (text::contains(type, "GroupSubLecturePanel")) {
        return kindPanel<GroupSubLecture>("GroupSubLecturePanel", "GroupSubLecture",
                                          "Invalid entity for GroupSubLecture panel", request);
    }
    // Reached when no test matched. The exception passes through createPanel before anything is
    // added, so the cache stays as it was.
    throw PanelNotImplementedError(notImplementedText(type));
}

}  // namespace

// Builds the text that identifies a cached panel. A RoomSelector for an object of class Room with
// id 7 and hash code 99 gets RoomSelector_Room_7_99. Since the hash code is part of it, an object
// whose hash code changes gets a new key, and the older entry remains until it is evicted, dropped
// or cleared.
std::string PanelFactory::generateCacheKey(const std::string& panelType, const PanelEntity& entity) {
    if (entity.empty()) return panelType;
    if (entity.list) {
        // A list has no id: its text form stands in, and its hash joins those of its objects.
        std::vector<std::string> parts;
        std::size_t hash = 0;
        for (const auto& object : *entity.list) {
            parts.push_back(object ? object->toString() : "null");
            // The order of the objects counts: hash codes 2 and 5 give 2 * 31 + 5 = 67, while 5
            // and 2 give 157. A null object adds 0, and overflow wraps around, as unsigned
            // arithmetic does.
            hash = hash * 31 + (object ? object->hashCode() : 0);
        }
        return panelType + "_List_[" + text::join(parts, ", ") + "]_" + std::to_string(hash);
    }
    // Relies on entity.empty() having caught the case of neither list nor object, because object
    // is dereferenced without a check.
    const auto& object = entity.object;
    return panelType + "_" + object->className() + "_" + std::to_string(object->id) + "_" +
           std::to_string(object->hashCode());
}

// Returns the cached panel when it still fits, else builds and stores a new one. Callers with the
// same key, document and bus share one panel object until its entry leaves the cache.
std::shared_ptr<BasePanel> PanelFactory::createPanel(const PanelDescriptor& descriptor,
                                                     const std::shared_ptr<DataEnvironment>& environment,
                                                     const PanelEntity& entity,
                                                     const std::shared_ptr<MessageBus>& messageBus) {
    const std::string key = generateCacheKey(descriptor.panelType(), entity);
    if (CacheEntry* cached = findEntry(key)) {
        // The key says nothing about the document or the message bus, so both are compared here.
        // Otherwise an equal key from another open document would bring back a panel tied to the
        // wrong one.
        const bool sameDocument = cached->panel->environment() == environment;
        const MessageBus* keptBus = cached->panel->keptMessageBus();
        // A panel that keeps no bus fits any caller; one that does is reused only with that very
        // bus object.
        const bool sameBus = keptBus == nullptr || keptBus == messageBus.get();
        if (sameDocument && sameBus) {
            // Renewing the time on each hit is what makes eviction go by last use rather than by
            // age.
            cached->accessed = now();
            DeveloperLog::trace("PanelFactory: Cache hit for " + key);
            return cached->panel;
        }
    }
    DeveloperLog::trace("PanelFactory: Creating new panel for " + key);
    auto panel = instantiatePanel(descriptor.panelType(), environment, entity, messageBus);
    // Error panels are stored like any other, so a repeated request for the same unsuitable entity
    // returns the same error panel.
    addToCache(key, panel);
    return panel;
}

// Empties the cache only; registered builders and the clock remain, so panels can be created again
// at once.
void PanelFactory::clearCache() {
    const std::size_t count = state().cache.size();
    state().cache.clear();
    DeveloperLog::trace("PanelFactory: Cleared entire cache (" + std::to_string(count) + " panels)");
}

void PanelFactory::dropPanelsOf(const MVObject& entity) {
    auto& cache = state().cache;
    std::erase_if(cache, [&entity](const CacheEntry& entry) {
        // Compares addresses, not ids. A replacement with the same class, id and hash code would
        // produce the same key, and a cached panel would then still show the old object. Panels
        // without a single entity hold null here and are kept.
        if (entry.panel->entity().object.get() != &entity) return false;
        LogSink::write("PanelFactory: Dropped panel " + entry.key + " of a replaced entity");
        return true;
    });
}

// Registering a name again replaces its builder, and an empty function removes it. Panels already
// cached from the former builder stay until they leave the cache.
void PanelFactory::registerBuilder(const std::string& panelClass, Builder builder) {
    if (builder) {
        state().builders[panelClass] = std::move(builder);
    } else {
        state().builders.erase(panelClass);
    }
}

// An empty function restores the system clock. Times already stored are not converted, so after a
// switch eviction compares readings of both clocks until the older entries are used again or gone.
void PanelFactory::setClock(std::function<std::chrono::system_clock::time_point()> clock) {
    state().now = std::move(clock);
}

std::size_t PanelFactory::cacheSize() {
    return state().cache.size();
}

// Lists the keys in insertion order, not by last use: neither a cache hit nor a replacement moves
// an entry.
std::vector<std::string> PanelFactory::cacheKeys() {
    std::vector<std::string> keys;
    for (const auto& entry : state().cache) keys.push_back(entry.key);
    return keys;
}

}  // namespace morvalen
