#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/mv_object_event.h"
#include "utils/change_notifier.h"

namespace morvalen {

class JsonTextWriter;
class School;
class TimeCollection;

// Insertion-ordered text → text map of parameters an importer attached to an object.
using ImportParameters = std::vector<std::pair<std::string, std::string>>;

// Base of every school object: per-kind id, name, alias, flags, change notification,
// object events along the parent chain, identity by kind and id, and the base JSON form.
class MVObject : public ChangeNotifier, public std::enable_shared_from_this<MVObject> {
public:
    using Clock = std::chrono::system_clock;
    // Who numbers objects for a pass over the school (see DenseNumbers).
    enum class DenseNumberUser : std::uint8_t { schoolLookups, validation };

    explicit MVObject(std::string name = "");
    MVObject(const MVObject&) = delete;
    MVObject& operator=(const MVObject&) = delete;
    ~MVObject() override;

    std::int64_t id = 0;
    std::int64_t sort = 0;

protected:
    // What every pass over a large school reads of each object sits beside its id, so that one
    // object costs the walk a cache line or two rather than one per field.
    std::weak_ptr<TimeCollection> _timeCollection;
    bool _imported = false;
    bool _loading = false;
    bool _valid = true;
    bool _deleted = false;

private:
    friend class DenseNumbers;
    // The object's number in the current pass of each user; pass 0 is none.
    struct DenseNumber {
        std::uint64_t pass = 0;
        std::size_t number = 0;
    };
    mutable DenseNumber _denseNumbers[2]{};

public:
    // The class name ("Professor", "RoomInstance", "School").
    virtual std::string className() const { return "MVObject"; }
    // The class name, or a family name for the four families (CourseLecture, GroupLecture, Profile, Session).
    virtual std::string entityKind() const { return className(); }
    virtual MVObject* getParentMVObject() const { return nullptr; }
    // The school of the document this object belongs to, found through its owner (parent, group,
    // course, lecture or the school itself); none while it belongs to no school.
    virtual std::shared_ptr<School> documentSchool() const;

    virtual std::string getName() const { return _name; }
    const std::optional<std::string>& getAlias() const noexcept { return _alias; }
    virtual std::string getDescription() const { return getName(); }
    virtual std::shared_ptr<TimeCollection> getTimeCollection() const;
    bool isLoading() const noexcept { return _loading; }
    bool imported() const noexcept { return _imported; }
    const std::string& additional() const noexcept { return _additional; }
    bool valid() const noexcept { return _valid; }
    bool deleted() const noexcept { return _deleted; }
    Clock::time_point lastModified() const noexcept { return _lastModified; }
    ImportParameters getImportParameters() const { return _importParameters; }

    virtual void setName(std::string_view name);
    void setAlias(std::optional<std::string> alias);
    void setAdditional(std::string additional);
    void setImported(bool imported);
    void setLoading(bool loading);
    void setDeleted();
    // Replaces the whole map; a key given twice keeps its first position and its last value.
    void setImportParameters(ImportParameters parameters);
    // Sets one parameter, keeping the position of an existing key.
    void setImportParameter(std::string key, std::string value);
    virtual void setTimeCollection(std::shared_ptr<TimeCollection> collection);
    void markModified();

    // Notifies the object's own listeners, then tells its school that one of its objects changed,
    // so every edit of any school object reaches the document (School::objectEdits).
    void notifyListeners() override;

    virtual void processMVObjectEvent(const MVObjectEvent& event);
    void processMVObjectEventString(std::string_view word);

    // Equal when ids are equal and the classes, or the entity kinds, are the same.
    bool equals(const MVObject* other) const;
    friend bool operator==(const MVObject& a, const MVObject& b) { return a.equals(&b); }
    std::size_t hashCode() const;
    virtual std::string toString() const;

    // Folds accented letters (é → e, ß → ss, æ → ae …) and upper-cases: the key lists are sorted by.
    static std::string replaceCharsAndCapitalize(std::string_view text);
    // Sorts by the folded name, compared by UTF-16 code units (stable).
    template <typename Ptr>
    static void sortByName(std::vector<Ptr>& list);
    static bool nameLess(const MVObject& a, const MVObject& b);

    // The base form: "id", "sort", "name", "valid", "deleted", "alias", "importParameters".
    nlohmann::ordered_json toJson() const;
    // The "importParameters" value as toJson() writes it: a repeated key keeps its first place
    // and takes its last value.
    static void writeImportParameters(JsonTextWriter& out, const ImportParameters& parameters);
    // "imported", "additional" and "importParameters", in this order, as the objects' tree forms
    // end.
    void writeImportMembersJson(nlohmann::ordered_json& out) const;
    // Each entry of the map's "importParameters" object (none when missing) as a parameter with
    // its value as text; the object is marked modified after each.
    void readImportParameters(const nlohmann::ordered_json& map);
    // "imported", "additional" (false and "" when missing) and "importParameters", in this order:
    // the members writeImportMembersJson writes.
    void readImportMembers(const nlohmann::ordered_json& map);
    // Reads the base keys into this object without notifying; a value of the wrong type throws
    // TypeError after the keys before it were stored.
    void populateFromJson(const nlohmann::ordered_json& map);

    // Empties the import parameters and drops every listener; subclasses release what they own.
    virtual void releaseResources();

protected:
    // The folded name as UTF-16 code units, so plain comparison orders by code unit.
    static std::u16string _sortKey(const MVObject& object);

    std::string _name;
    std::optional<std::string> _alias;
    std::string _additional;
    ImportParameters _importParameters;
    Clock::time_point _lastModified;
};

// While one lives, objects built or marked modified on its thread take its moment instead of
// reading the clock: a load builds and marks thousands of objects at one moment. Scopes nest; the
// previous moment (or the clock) comes back when one ends.
class ModificationMoment {
public:
    explicit ModificationMoment(MVObject::Clock::time_point moment) noexcept;
    ~ModificationMoment();
    ModificationMoment(const ModificationMoment&) = delete;
    ModificationMoment& operator=(const ModificationMoment&) = delete;

    // The moment of the innermost scope on this thread, else the clock's time.
    static MVObject::Clock::time_point now() noexcept;

private:
    std::optional<MVObject::Clock::time_point> _previous;
};

template <typename Ptr>
void MVObject::sortByName(std::vector<Ptr>& list) {
    // Fold each name once rather than on every comparison.
    std::vector<std::pair<std::u16string, Ptr>> keyed;
    keyed.reserve(list.size());
    for (auto& item : list) {
        keyed.emplace_back(_sortKey(*item), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        list[i] = std::move(keyed[i].second);
    }
}

}  // namespace morvalen
