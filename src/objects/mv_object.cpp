/*
 * Implements the shared behaviour of school objects: edits, change notification, identity, name
 * sorting and the base JSON form. A setter stores its value and calls notifyListeners, directly or
 * through markModified, which first stamps the time; that call reaches the object's own listeners
 * and then the owning school. Object events climb the parent chain separately, notifying at each
 * level. The import parameter setters and populateFromJson store silently, so their callers decide
 * when to mark the object. Timestamps come from ModificationMoment, which can hold one moment per
 * thread.
 */
#include "objects/mv_object.h"

#include <exception>
#include <functional>
#include <string_view>
#include <typeinfo>
#include <nlohmann/json.hpp>

#include "objects/object_writing.h"
#include "objects/school.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

std::string toString(MVObjectEventType type) {
    switch (type) {
        case MVObjectEventType::create:
            return "MVObjectEventType.create";
        case MVObjectEventType::change:
            return "MVObjectEventType.change";
        case MVObjectEventType::delete_:
            return "MVObjectEventType.delete";
        case MVObjectEventType::add:
            return "MVObjectEventType.add";
    }
    // Reached only by a value outside the four enumerators, which reads as a change, just as an
    // unknown word does in processMVObjectEventString.
    return "MVObjectEventType.change";
}

namespace {

// Empty means that no scope is open on this thread and the clock is read. Being per thread, a load
// on one thread does not freeze the timestamps of another.
thread_local std::optional<MVObject::Clock::time_point> heldMoment;

}  // namespace

// Saves the outer moment before replacing it, so the destructor can put it back. Scopes on a
// thread must therefore end in reverse order of their creation, as local variables do.
ModificationMoment::ModificationMoment(MVObject::Clock::time_point moment) noexcept : _previous(heldMoment) {
    heldMoment = moment;
}

ModificationMoment::~ModificationMoment() {
    heldMoment = _previous;
}

MVObject::Clock::time_point ModificationMoment::now() noexcept {
    return heldMoment ? *heldMoment : MVObject::Clock::now();
}

MVObject::MVObject(std::string name) : _name(std::move(name)), _lastModified(ModificationMoment::now()) {}

MVObject::~MVObject() = default;

// Climbs one owner at a time through the virtual call, so an override anywhere on the way can end
// the search. An object without a parent yields null.
std::shared_ptr<School> MVObject::documentSchool() const {
    if (MVObject* parent = getParentMVObject()) return parent->documentSchool();
    return nullptr;
}

void MVObject::notifyListeners() {
    ChangeNotifier::notifyListeners();
    // Loading silences only the report to the school; the object's own listeners have already been
    // told.
    if (_loading) return;
    std::shared_ptr<School> school;
    try {
        school = documentSchool();
    } catch (const std::exception&) {
        // An owner that cannot be read leads to no document: there is nobody to tell.
        return;
    }
    // The identity test keeps a school from reporting its own change to itself.
    if (school && school.get() != this) school->objectEdited(*this);
}

std::shared_ptr<TimeCollection> MVObject::getTimeCollection() const {
    return _timeCollection.lock();
}

// Trims before comparing, so setting " Anna " on an object named "Anna" changes nothing and
// notifies nobody.
void MVObject::setName(std::string_view name) {
    std::string trimmed = text::trim(name);
    if (trimmed == _name) return;
    _name = std::move(trimmed);
    notifyListeners();
}

// No alias and an empty alias differ here, so going from one to the other notifies.
void MVObject::setAlias(std::optional<std::string> alias) {
    if (alias == _alias) return;
    _alias = std::move(alias);
    notifyListeners();
}

void MVObject::setAdditional(std::string additional) {
    _additional = std::move(additional);
    markModified();
}

void MVObject::setImported(bool imported) {
    _imported = imported;
    markModified();
}

// The flag changes before the notification goes out, so switching loading on is not reported to
// the school, while switching it off is.
void MVObject::setLoading(bool loading) {
    _loading = loading;
    markModified();
}

void MVObject::setDeleted() {
    if (_deleted) return;
    _deleted = true;
    notifyListeners();
}

// Inserting one by one merges repeated keys: (a,1), (b,2), (a,3) ends as a=3, b=2.
void MVObject::setImportParameters(ImportParameters parameters) {
    _importParameters.clear();
    for (auto& [key, value] : parameters) {
        setImportParameter(std::move(key), std::move(value));
    }
}

// A linear search over a vector keeps insertion order. It does not notify, so a caller that needs
// the change seen must mark the object itself.
void MVObject::setImportParameter(std::string key, std::string value) {
    for (auto& entry : _importParameters) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _importParameters.emplace_back(std::move(key), std::move(value));
}

// Holds the collection weakly, so someone else must keep it alive. An expired one counts as none:
// setting null then does nothing, and setting a new one is a change.
void MVObject::setTimeCollection(std::shared_ptr<TimeCollection> collection) {
    auto current = _timeCollection.lock();
    const MVObject* before = current.get();
    const MVObject* after = collection.get();
    // Same id and kind counts as the same collection: the earlier object stays.
    const bool same = before == nullptr ? after == nullptr : before->equals(after);
    if (same) return;
    _timeCollection = collection;
    notifyListeners();
}

void MVObject::markModified() {
    _lastModified = ModificationMoment::now();
    notifyListeners();
}

// Passes the same event upwards, so the source stays the object where it began. The parent's call
// is virtual, which lets a subclass react at its own level. The parent chain must not contain a
// cycle, or this would not end.
void MVObject::processMVObjectEvent(const MVObjectEvent& event) {
    notifyListeners();
    if (MVObject* parent = getParentMVObject()) {
        parent->processMVObjectEvent(event);
    }
}

void MVObject::processMVObjectEventString(std::string_view word) {
    const std::string lower = text::toLower(word);
    MVObjectEventType type = MVObjectEventType::change;
    if (lower == "create") {
        type = MVObjectEventType::create;
    } else if (lower == "update" || lower == "change") {
        type = MVObjectEventType::change;
    } else if (lower == "delete" || lower == "remove") {
        type = MVObjectEventType::delete_;
    } else if (lower == "add") {
        type = MVObjectEventType::add;
    } else {
        LogSink::write("Warning: Unknown event type \"" + std::string(word) + "\" for " + className() +
                       ". Treating as \"change\" event.");
    }
    // The base step only: subclass extensions (a course re-sorting) do not run for this object itself.
    MVObject::processMVObjectEvent(MVObjectEvent{type, this});
}

bool MVObject::equals(const MVObject* other) const {
    if (other == nullptr) return false;
    if (other == this) return true;
    if (id != other->id) return false;
    // Comparing types first avoids building two strings in the common case. The entity kind then
    // lets different classes of one family match.
    return typeid(*this) == typeid(*other) || entityKind() == other->entityKind();
}

// Uses the id alone, since equal objects may differ in class and must still share a hash. A
// professor and a room with id 5 collide here but are not equal.
std::size_t MVObject::hashCode() const {
    return std::hash<std::int64_t>{}(id);
}

std::string MVObject::toString() const {
    return className() + ": " + getName() + " (ID: " + std::to_string(id) + ")";
}

namespace {

// Accented letters folded for sorting; the result is upper-cased afterwards, so a lower-case
// letter and its capital may fold to the same lower-case letter.
struct Fold {
    std::u32string_view characters;
    const char* replacement;
};

constexpr Fold folds[] = {
    {U"éèêëÉÈÊË", "e"}, {U"àâäáåÀÂÄÁÅ", "a"}, {U"çÇ", "c"}, {U"îïíÎÏÍ", "i"}, {U"ôóöøÔÓÖØ", "o"},
    {U"ùûüúÙÛÜÚ", "u"}, {U"ÿŸ", "y"},         {U"ñÑ", "n"}, {U"ß", "ss"},     {U"æÆ", "ae"},
};

// Returns null for a character that stays as it is, such as '×', which lies above the limit but is
// in no entry.
const char* foldOf(char32_t c) {
    if (c < U'À') return nullptr;  // nothing below U+00C0 folds; plain ASCII names skip the table
    for (const Fold& fold : folds) {
        if (fold.characters.find(c) != std::u32string_view::npos) return fold.replacement;
    }
    return nullptr;
}

}  // namespace

// Folding comes before upper-casing, so both letter cases meet in one form: "Émile" and "emile"
// give "EMILE", and "Weiß" gives "WEISS".
std::string MVObject::replaceCharsAndCapitalize(std::string_view input) {
    if (input.empty()) return {};
    // Every folded character lies in the Basic Multilingual Plane, so folding by code point
    // is the same as folding by UTF-16 code unit.
    std::string folded;
    folded.reserve(input.size());
    for (char32_t c : text::decodeUtf8(input)) {
        if (const char* replacement = foldOf(c)) {
            folded += replacement;
        } else {
            text::appendUtf8(folded, c);
        }
    }
    return text::toUpper(folded);
}

std::u16string MVObject::_sortKey(const MVObject& object) {
    return text::toUtf16(replaceCharsAndCapitalize(object.getName()));
}

// Folds both names on every call, so sortByName, which folds each name once, suits whole lists
// better.
bool MVObject::nameLess(const MVObject& a, const MVObject& b) {
    return _sortKey(a) < _sortKey(b);
}

nlohmann::ordered_json MVObject::toJson() const {
    Json parameters = Json::object();
    for (const auto& [key, value] : _importParameters) {
        parameters[key] = value;
    }
    Json out = Json::object();
    out["id"] = id;
    out["sort"] = sort;
    out["name"] = _name;
    out["valid"] = _valid;
    out["deleted"] = _deleted;
    // Without an alias the key is still written, as null, so the set of keys stays the same.
    out["alias"] = _alias ? Json(*_alias) : Json(nullptr);
    out["importParameters"] = std::move(parameters);
    return out;
}

void MVObject::writeImportParameters(JsonTextWriter& out, const ImportParameters& parameters) {
    if (parameters.empty()) {
        out.beginObject();
        out.endObject();
        return;
    }
    // Rare and small: through the tree, which places a repeated key as toJson() does.
    Json map = Json::object();
    for (const auto& [key, value] : parameters) map[key] = value;
    out.json(map);
}

void MVObject::writeImportMembersJson(nlohmann::ordered_json& out) const {
    out["imported"] = _imported;
    out["additional"] = _additional;
    Json parameters = Json::object();
    for (const auto& [key, value] : _importParameters) parameters[key] = value;
    out["importParameters"] = std::move(parameters);
}

// Adds to the parameters already present and overwrites matching keys; nothing is cleared first.
void MVObject::readImportParameters(const nlohmann::ordered_json& map) {
    if (const Json* parameters = readObject(map, "importParameters")) {
        for (const auto& [key, value] : parameters->items()) {
            setImportParameter(key, jsonValueText(value));
            markModified();
        }
    }
}

// Goes through the setters, so unlike populateFromJson it stamps the time and notifies listeners.
void MVObject::readImportMembers(const nlohmann::ordered_json& map) {
    setImported(readBool(map, "imported", false));
    setAdditional(readText(map, "additional", ""));
    readImportParameters(map);
}

void writeImportMembers(JsonTextWriter& out, bool imported, const std::string& additional,
                        const ImportParameters& parameters) {
    out.member("imported", imported);
    out.member("additional", additional);
    out.key("importParameters");
    MVObject::writeImportParameters(out, parameters);
}

// Assigns the fields directly to stay silent, and the name is stored untrimmed. Old import
// parameters are dropped first, so none survive from an earlier state; a value under that key that
// is not an object leaves the list empty.
void MVObject::populateFromJson(const nlohmann::ordered_json& map) {
    // Key by key, in order, so a failing key leaves the ones before it stored.
    id = readInt(map, "id", 0);
    sort = readInt(map, "sort", 0);
    _name = readText(map, "name", "");
    _valid = readBool(map, "valid", true);
    _deleted = readBool(map, "deleted", false);
    _alias = readOptionalText(map, "alias");
    _importParameters.clear();
    auto it = map.find("importParameters");
    if (it != map.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            setImportParameter(key, jsonValueText(value));
        }
    }
}

void MVObject::releaseResources() {
    _importParameters.clear();
    disposeListeners();
}

}  // namespace morvalen
