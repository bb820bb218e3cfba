/*
 * Loads one entity's sessions and sorts them into placed and unplaced ones. loadData resets the
 * passing states, picks the time collection, reads the sources and ends in refreshSessions, which
 * lays the positions kept in the virtual session store over the entity's sessions. Once start has
 * run, signals from the entity, the store and, on request, the data changes lead to a new load. A
 * changed time structure only empties the store and refreshes. Changes of the board's own leave
 * through sendRecord, and dispose cuts the connections.
 */
#include "board/board_model.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "environment/virtual_session_store.h"
#include "objects/mv_object.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

bool sameObject(const std::shared_ptr<MVObject>& a, const std::shared_ptr<MVObject>& b) {
    // Two nulls count as equal. Otherwise the objects' own equality decides, not the address, so a
    // source can be found again after its list was rebuilt.
    if (!a || !b) return a == b;
    return *a == *b;
}

// The id of a record: an integer, or a text that reads as one.
std::optional<std::int64_t> integerOf(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be used up: "12" gives 12, while "12a" stops early and gives nothing, as
    // do an empty text and a number too large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

std::optional<std::int64_t> integerOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Wrapped as a JSON string so that both overloads follow the same parsing rule.
    return integerOf(nlohmann::ordered_json(*text));
}

}  // namespace

BoardModel::BoardModel(DataEnvironment& environment, std::shared_ptr<MVObject> entity)
    : _environment(environment), _entity(std::move(entity)) {}

BoardModel::~BoardModel() = default;

VirtualSessionStore& BoardModel::store() const {
    return _environment.virtualSessions();
}

// ---- Lifecycle ----

void BoardModel::start(bool followChanges) {
    // A second start would otherwise subscribe again and make each signal load twice.
    if (_mounted) return;
    _mounted = true;
    if (followChanges) {
        _changeSubscription = _environment.changes().subscribe([this](const DataChange& change) {
            if (_mounted) onDataChanged(change);
        });
    }
    _storeConnection = store().addBoardListener([this] {
        if (_mounted) loadData();
    });
    loadData();
    if (_entity) {
        _entityConnection = _entity->addListener([this] { _onSchedulableChanged(); });
    }
}

void BoardModel::update(std::shared_ptr<MVObject> entity) {
    // This is a reference to the member, not a copy, so everything that needs the old entity, the
    // log line included, has to come before the move below.
    const auto& previous = _entity;
    // Id, class name and equality must all agree. The board then keeps its present object and that
    // object's listener, even if the caller passed another instance.
    const bool same = previous && entity && previous->id == entity->id &&
                      previous->className() == entity->className() && *previous == *entity;
    if (same || (!previous && !entity)) return;
    const auto describe = [](const std::shared_ptr<MVObject>& object) {
        return object ? object->className() + "(" + std::to_string(object->id) + ")" : std::string("null(null)");
    };
    LogSink::write("FixSessionsPanel: Reloading data due to entity change: " + describe(previous) + " -> " +
                   describe(entity));
    _entityConnection.disconnect();
    _entity = std::move(entity);
    // Before start there is no listener to renew; start connects the entity it finds then.
    if (_mounted && _entity) {
        _entityConnection = _entity->addListener([this] { _onSchedulableChanged(); });
    }
    if (_mounted) loadData();
}

void BoardModel::dispose() {
    // Comes first, so that a callback arriving while the connections are being cut finds the board
    // unmounted and does nothing.
    _mounted = false;
    _timeCollectionConnection.disconnect();
    _entityConnection.disconnect();
    _storeConnection.disconnect();
    _changeSubscription.cancel();
}

void BoardModel::_onSchedulableChanged() {
    if (!_mounted) return;
    LogSink::write("FixSessionsPanel: Schedulable changed, refreshing data...");
    loadData();
}

void BoardModel::_onTimeStructureChanged() {
    if (!_mounted) return;
    // Stored positions are day and slot indexes, and their times shift with the structure. A
    // refresh is enough here: loadData would also drop the pending session and reconnect the very
    // listener that is running.
    store().clear();
    refreshSessions();
    notifyListeners();
}

void BoardModel::_listenToTimeCollection() {
    // The old collection is let go even if there is no new one, so _timeCollection must be set
    // before this is called.
    _timeCollectionConnection.disconnect();
    if (_timeCollection) {
        _timeCollectionConnection = _timeCollection->addListener([this] { _onTimeStructureChanged(); });
    }
}

// ---- Change records ----

void BoardModel::onDataChanged(const DataChange& change) {
    if (change.entityType() == "schedule") {
        store().clear();
    } else if (change.entityType() == "session" && change.newValue().hasValue()) {
        try {
            const auto& values = change.newValue().get();
            // Both keys are checked first because operator[] on a const JSON object must not be
            // given a missing key. Only the status is taken over; if that throws, it is logged and
            // the load below still happens.
            if (values.is_object() && values.contains("status") && values.contains("id")) {
                const auto id = integerOf(values["id"]);
                const auto& status = values["status"];
                if (id && status.is_number_integer()) store().syncStatus(*id, status.get<std::int64_t>());
            }
        } catch (const std::exception& error) {
            LogSink::write(std::string("Error syncing static status map: ") + error.what());
        }
    }
    loadData();
}

void BoardModel::sendRecord(const DataChange& change) {
    const auto id = change.entityType() == "session" ? integerOf(change.entityId()) : std::nullopt;
    // Records of other types, ids that don't read as a number and ids from 0 up go to the
    // environment. A session id such as "-5" continues below.
    if (!id || *id >= 0) {
        _environment.applyChange(change);
        return;
    }
    // A virtual session: the record would change nothing in the school yet mark the document
    // changed and its check stale. Keep the statuses as the returning record would, then reload.
    if (change.newValue().hasValue()) {
        const auto& values = change.newValue().get();
        if (values.is_object()) {
            const auto status = values.find("status");
            if (status != values.end() && status->is_number_integer()) {
                store().syncStatus(*id, status->get<std::int64_t>());
            }
        }
    }
    store().reloadBoards();
}

// ---- Load and refresh ----

void BoardModel::loadData() {
    // Has to come before getTimeCollection, which asks the pending and the pressed session first,
    // and before the refresh, which filters by the pending one.
    pressedSession.reset();
    draggedSession.reset();
    pendingSession.reset();
    _placedSessions.clear();
    _unplacedSessions.clear();

    _timeCollection = getTimeCollection();
    _listenToTimeCollection();

    _sources = getSources();
    const auto kept = std::find_if(_sources.begin(), _sources.end(),
                                   [&](const auto& source) { return sameObject(source, _selectedSource); });
    if (_selectedSource && kept != _sources.end()) {
        // The selection moves to the equal object in the new list. If it is gone, the first source
        // takes over, or none when the list is empty.
        _selectedSource = *kept;
    } else {
        _selectedSource = _sources.empty() ? nullptr : _sources.front();
    }
    refreshSessions();
    notifyListeners();
}

void BoardModel::refreshSessions() {
    // Without this the group could answer with sessions cached before the change.
    if (auto* group = dynamic_cast<StudentGroup*>(_entity.get())) group->invalidateSessionCache();
    _allSessions = getAllSessionsForEntity();

    // Session id → session, in first-insertion order; a later session of the same id replaces it.
    std::vector<std::shared_ptr<Session>> ordered;
    std::map<std::int64_t, std::size_t> indexById;
    const auto put = [&](const std::shared_ptr<Session>& session) {
        // The index is taken before the push, so it is the place the new session will get. Ids 5,
        // 7, 5 leave two entries, with the second 5 in the first place.
        const auto [it, inserted] = indexById.emplace(session->id, ordered.size());
        if (inserted) {
            ordered.push_back(session);
        } else {
            ordered[it->second] = session;
        }
    };
    for (const auto& session : _allSessions) put(session);

    auto& virtualSessions = store();
    for (const auto& [key, positions] : virtualSessions.locations()) {
        const auto source = std::find_if(_sources.begin(), _sources.end(),
                                         [&](const auto& candidate) { return getSourceKey(*candidate) == key; });
        // Keys carry the entity's id, so entries made on another entity's board find no source
        // here and are passed over.
        if (source == _sources.end()) continue;
        const auto* statuses = virtualSessions.statusesOf(key);
        for (const auto& session : getSessionsForSource(*source, true)) {
            const auto position = std::find_if(positions.begin(), positions.end(),
                                               [&](const auto& entry) { return entry.first == session->id; });
            if (position == positions.end()) continue;
            // Writes the stored day and slot into the session object itself, so whoever shares
            // that object sees them too.
            session->day = position->second[0];
            session->hour = position->second[1];
            if (statuses) {
                const auto status = std::find_if(statuses->begin(), statuses->end(),
                                                 [&](const auto& entry) { return entry.first == session->id; });
                if (status != statuses->end()) {
                    // The field is set directly, so the session's listeners are notified by hand.
                    session->status = sessionStatusFromIndex(status->second);
                    session->notifyListeners();
                }
            }
            put(session);
        }
    }

    _placedSessions.clear();
    for (const auto& session : ordered) {
        if (session->day >= 0 && session->hour >= 0) _placedSessions.push_back(session);
    }

    _unplacedSessions.clear();
    if (!_selectedSource) return;
    for (const auto& session : getSessionsForSource(_selectedSource)) {
        const auto held = indexById.find(session->id);
        if (held != indexById.end()) {
            const auto& stored = ordered[held->second];
            // The merged session counts, not this object: if the same id has a place there, it
            // isn't listed as unplaced, even if this copy has no position.
            if (stored->day >= 0 && stored->hour >= 0) continue;
        }
        if (session->day >= 0 && session->hour >= 0) continue;
        if (pendingSession && *session == *pendingSession) continue;
        _unplacedSessions.push_back(session);
    }
}

// ---- Time collection ----

std::vector<std::shared_ptr<Session>> BoardModel::_entitySessionsOrThrow() const {
    // An entity that owns no sessions gives an empty list. Errors from getSessions pass through to
    // the caller.
    auto* owner = dynamic_cast<SessionOwner*>(_entity.get());
    if (!owner) return {};
    return owner->getSessions();
}

std::shared_ptr<TimeCollection> BoardModel::firstUsedTimeCollection() const {
    // The first session with a collection wins. The inner guard passes over a single failing
    // session; the outer one covers a failure to list them at all.
    try {
        for (const auto& session : _entitySessionsOrThrow()) {
            try {
                if (session) {
                    if (auto collection = session->getTimeCollection()) return collection;
                }
            } catch (const std::exception&) {
                // A session that cannot answer is skipped.
            }
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::shared_ptr<TimeCollection> BoardModel::getTimeCollection() const {
    // Order of choice: the pending or else the pressed session with its parent lecture, then the
    // first collection in use, the selected source, the entity and last the school. The result is
    // null only if all of these have none.
    if (const auto& held = pendingSession ? pendingSession : pressedSession) {
        if (auto own = held->getTimeCollection()) return own;
        if (const auto parent = held->getParentLecture()) {
            if (auto collection = parent->getTimeCollection()) return collection;
        }
    }
    if (auto used = firstUsedTimeCollection()) return used;
    const auto guarded = [](const std::shared_ptr<MVObject>& object) -> std::shared_ptr<TimeCollection> {
        if (!object) return nullptr;
        try {
            return object->getTimeCollection();
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    if (auto collection = guarded(_selectedSource)) return collection;
    if (auto collection = guarded(_entity)) return collection;
    const auto& school = _environment.school();
    return school ? school->getTimeCollection() : nullptr;
}

// ---- Source keys and scrolling ----

std::string BoardModel::getSourceKey(const MVObject& source) const {
    // Source 12 on the board of entity 3 gives its class name followed by "_12_CTX:3". Keys are
    // compared whole, so one source has separate entries on each entity's board.
    std::string key = source.className() + "_" + std::to_string(source.id);
    key += "_CTX:";
    key += _entity ? std::to_string(_entity->id) : std::to_string(std::hash<const void*>{}(nullptr));
    return key;
}

void BoardModel::mirrorScroll(const ScrollPosition& source, ScrollPosition& target) {
    if (!source.attached || !target.attached) return;
    // Limited to the target's own range: offset 300 against an extent of 200 gives 200. The inner
    // max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const double wanted = std::clamp(source.offset, 0.0, std::max(0.0, target.maxExtent));
    if (target.offset != wanted) target.offset = wanted;
}

}  // namespace morvalen
