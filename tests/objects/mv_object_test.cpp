/*
 * Checks the base object of the model: identity, setters that notify, events, name sorting, JSON
 * and release. Most tests use MVObject directly; small fake subclasses supply class names,
 * families and parents where those matter. Listeners are the common end of setters and events, and
 * Counter counts what reaches them. An event runs the object's own listeners first and then moves
 * to whatever getParentMVObject returns, until that is null. The fakes point to their parents with
 * raw pointers, so a parent must stay alive while its children send events.
 */
#include "objects/mv_object.h"

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Small stand-ins for the model's classes: only what identity and the parent chain look at.
class FakeCourse : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "Course"; }
};

class FakeStudentGroup : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "StudentGroup"; }
    MVObject* getParentMVObject() const override { return course; }
    // Not owned; null ends the chain here.
    MVObject* course = nullptr;
};

class FakeGroupLecture : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "GroupSimpleLecture"; }
    // The family name differs from the class name, which lets sibling classes count as one kind
    // when compared.
    std::string entityKind() const override { return "GroupLecture"; }
    MVObject* getParentMVObject() const override { return group; }
    MVObject* group = nullptr;
};

// Shares its kind with FakeCourseSubLecture but not its class name, so equality between the two
// can come only from the family.
class FakeCourseSimpleLecture : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "CourseSimpleLecture"; }
    std::string entityKind() const override { return "CourseLecture"; }
};

class FakeCourseSubLecture : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "CourseSubLecture"; }
    std::string entityKind() const override { return "CourseLecture"; }
};

// Counts notifications of one object.
struct Counter {
    // The listener writes to count through this. Since count is declared before connection, it is
    // set before the listener is attached and outlives the connection on destruction. A copy of
    // the counter would keep counting in the first object.
    explicit Counter(MVObject& object) : connection(object.addListener([this] { ++count; })) {}
    int count = 0;
    Connection connection;
};

TEST(MVObjectEquality, SameClassOrSameFamilyWithEqualIds) {
    MVObject a, b;
    EXPECT_EQ(a, b) << "two new objects of one class (id 0) are equal";
    std::vector<MVObject*> list{&a};
    // The search compares by value: it finds a although b is a different object, because both are
    // plain MVObjects with id 0.
    EXPECT_NE(std::find_if(list.begin(), list.end(), [&](MVObject* o) { return *o == b; }), list.end());

    FakeCourseSimpleLecture simple;
    FakeCourseSubLecture sub;
    simple.id = sub.id = 7;
    EXPECT_EQ(simple, sub);
    // Equal objects need equal hashes, so the hash may not depend on the class name, which differs
    // here.
    EXPECT_EQ(simple.hashCode(), sub.hashCode());

    FakeStudentGroup group;
    FakeCourse course;
    group.id = course.id = 7;
    // The same id in unrelated families does not make two objects equal.
    EXPECT_FALSE(group == course);
    EXPECT_FALSE(group.equals(nullptr));

    sub.id = 8;
    EXPECT_FALSE(simple == sub);
}

TEST(MVObjectText, ToStringAndEventTypeNames) {
    FakeCourse course("Physics");
    course.id = 12;
    EXPECT_EQ(course.toString(), "Course: Physics (ID: 12)");
    // The trailing underscore is there because delete is a C++ keyword; the text form leaves it
    // off.
    EXPECT_EQ(toString(MVObjectEventType::delete_), "MVObjectEventType.delete");
    EXPECT_EQ(toString(MVObjectEventType::create), "MVObjectEventType.create");
}

TEST(MVObjectSetters, NotifyOnlyOnChange) {
    MVObject object;
    Counter counter(object);

    object.setName("  Maths \t");
    EXPECT_EQ(object.getName(), "Maths");
    EXPECT_EQ(counter.count, 1);
    // The comparison is with the stored, trimmed name, so passing that same text again changes
    // nothing.
    object.setName("Maths");
    EXPECT_EQ(counter.count, 1);

    // A new object has no alias, so setting none is no change.
    object.setAlias(std::nullopt);
    EXPECT_EQ(counter.count, 1);
    object.setAlias(std::string());
    EXPECT_EQ(counter.count, 2) << "the empty text differs from none";
    object.setAlias(std::string());
    EXPECT_EQ(counter.count, 2);

    object.setDeleted();
    object.setDeleted();
    EXPECT_TRUE(object.deleted());
    EXPECT_EQ(counter.count, 3);

    object.id = 99;  // writing the id notifies nobody
    EXPECT_EQ(counter.count, 3);
}

TEST(MVObjectSetters, ModifyingSettersAlwaysNotifyAndStampTheTime) {
    MVObject object;
    Counter counter(object);
    const auto before = object.lastModified();

    // Five calls, five notifications: these setters do not compare with the old value, so even the
    // repeated "note" counts.
    object.setAdditional("note");
    object.setAdditional("note");
    object.setImported(true);
    object.setLoading(true);
    object.setLoading(false);
    EXPECT_EQ(counter.count, 5);
    EXPECT_EQ(object.additional(), "note");
    EXPECT_TRUE(object.imported());
    EXPECT_FALSE(object.isLoading());
    // Greater or equal, because the clock may not have advanced between two readings.
    EXPECT_GE(object.lastModified(), before);
}

TEST(MVObjectSetters, AModificationMomentStampsWhatIsBuiltAndMarkedUntilItEnds) {
    // Two fixed moments far below the present clock reading, so that a stamp from a scope cannot
    // be mistaken for a real one.
    const MVObject::Clock::time_point outer{std::chrono::seconds(1000)};
    const MVObject::Clock::time_point inner{std::chrono::seconds(2000)};
    MVObject kept;
    {
        const ModificationMoment first(outer);
        // A new object takes its first stamp from the open scope, without any setter being called.
        EXPECT_EQ(MVObject().lastModified(), outer);
        {
            const ModificationMoment second(inner);
            kept.markModified();
            EXPECT_EQ(kept.lastModified(), inner);
        }
        // The outer moment comes back, not the clock.
        kept.setLoading(false);
        EXPECT_EQ(kept.lastModified(), outer);
    }
    // Once every scope has ended the clock is read again: later edits carry their own time.
    kept.markModified();
    EXPECT_GT(kept.lastModified(), inner);
    EXPECT_GT(MVObject().lastModified(), inner);
}

TEST(MVObjectSetters, TimeCollectionComparedByIdentityOfKindAndId) {
    MVObject object;
    Counter counter(object);
    auto first = std::make_shared<TimeCollection>("Main");
    // Shares id 1 with the first collection but has another name, to show that kind and id alone
    // decide whether the setter sees a change.
    auto sameId = std::make_shared<TimeCollection>("Copy");
    auto other = std::make_shared<TimeCollection>("Other");
    first->id = sameId->id = 1;
    other->id = 2;

    object.setTimeCollection(nullptr);
    EXPECT_EQ(counter.count, 0);
    object.setTimeCollection(first);
    EXPECT_EQ(counter.count, 1);
    // Counts as no change, so the object already held is kept and nobody is notified. A caller
    // cannot swap in a fresh copy with the same id this way.
    object.setTimeCollection(sameId);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(object.getTimeCollection(), first) << "the earlier object stays";
    object.setTimeCollection(other);
    EXPECT_EQ(object.getTimeCollection(), other);
    object.setTimeCollection(nullptr);
    // Three real changes: to the first collection, to the other one and back to none.
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(object.getTimeCollection(), nullptr);
}

TEST(MVObjectSetters, TimeCollectionIsNotOwned) {
    MVObject object;
    auto collection = std::make_shared<TimeCollection>("Main");
    object.setTimeCollection(collection);
    // This drops the last owner. The object must then report null instead of a dangling
    // collection, so whoever sets one has to keep it alive.
    collection.reset();
    EXPECT_EQ(object.getTimeCollection(), nullptr);
}

TEST(MVObjectSetters, ImportParametersAreCopiesAndKeyedOnce) {
    MVObject object;
    // For a repeated key the later value wins but keeps the earlier place: "code" stays first and
    // now holds "2".
    object.setImportParameters({{"code", "1"}, {"room", "A"}, {"code", "2"}});
    auto copy = object.getImportParameters();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0], std::make_pair(std::string("code"), std::string("2")));
    // Clearing the returned list must leave the object's own parameters alone.
    copy.clear();
    EXPECT_EQ(object.getImportParameters().size(), 2u);
}

TEST(MVObjectEvents, TravelUpTheParentChainInOrder) {
    FakeCourse course;
    FakeStudentGroup group;
    FakeGroupLecture lecture;
    group.course = &course;
    lecture.group = &group;

    std::vector<std::string> order;
    auto c1 = lecture.addListener([&] { order.push_back("lecture"); });
    auto c2 = group.addListener([&] { order.push_back("group"); });
    auto c3 = course.addListener([&] { order.push_back("course"); });

    lecture.processMVObjectEvent({MVObjectEventType::change, &lecture});
    EXPECT_EQ(order, (std::vector<std::string>{"lecture", "group", "course"}));

    order.clear();
    // An event begun halfway up travels upward only, so the lecture below hears nothing.
    group.processMVObjectEvent({MVObjectEventType::add, &group});
    EXPECT_EQ(order, (std::vector<std::string>{"group", "course"}));
}

// Records the events that reach it, to see what a word turned into.
class RecordingParent : public MVObject {
public:
    // Records first and then runs the base step, so the parent's own listeners and any further
    // parent still get the event.
    void processMVObjectEvent(const MVObjectEvent& event) override {
        seen.push_back(event);
        MVObject::processMVObjectEvent(event);
    }
    std::vector<MVObjectEvent> seen;
};

class EventChild : public FakeCourse {
public:
    MVObject* getParentMVObject() const override { return parent; }
    // Counts entries into the override, to tell whether a call went through virtual dispatch or
    // straight to the base version.
    void processMVObjectEvent(const MVObjectEvent& event) override {
        ++overrideCalls;
        MVObject::processMVObjectEvent(event);
    }
    MVObject* parent = nullptr;
    int overrideCalls = 0;
};

TEST(MVObjectEvents, EventWordsMapToTypes) {
    const std::vector<std::pair<std::string, MVObjectEventType>> cases = {
        {"create", MVObjectEventType::create},  {"CREATE", MVObjectEventType::create},
        {"update", MVObjectEventType::change},  {"Change", MVObjectEventType::change},
        {"delete", MVObjectEventType::delete_}, {"Remove", MVObjectEventType::delete_},
        {"add", MVObjectEventType::add},
    };
    // Fresh objects for each word, so that the single recorded event and the empty log belong to
    // that word alone. Case is ignored, "update" means change and "remove" means delete.
    for (const auto& [word, expected] : cases) {
        RecordingParent parent;
        EventChild child;
        child.parent = &parent;
        LogCapture log;
        child.processMVObjectEventString(word);
        ASSERT_EQ(parent.seen.size(), 1u) << word;
        EXPECT_EQ(parent.seen[0].type, expected) << word;
        EXPECT_EQ(parent.seen[0].source, &child) << word;
        // The word form skips the child's override but reaches the parent's, as the recorded event
        // shows. A subclass that reacts in processMVObjectEvent therefore does not see its own
        // word events.
        EXPECT_EQ(child.overrideCalls, 0) << "the object itself runs the base step only";
        EXPECT_TRUE(log.lines().empty()) << word;
    }
}

TEST(MVObjectEvents, UnknownWordWarnsAndCountsAsChange) {
    RecordingParent parent;
    EventChild child;
    child.parent = &parent;
    LogCapture log;
    // The whole log is compared, so the unknown word must produce exactly one warning, and the
    // event still goes up as a change.
    child.processMVObjectEventString("moved");
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].type, MVObjectEventType::change);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Warning: Unknown event type \"moved\" for Course. Treating as \"change\" event."});
}

TEST(MVObjectNames, FoldingForSorting) {
    // Some letters lose their accent or are spelled out, such as "ß" to "SS" and "Æ" to "AE".
    // Others are merely upper-cased: "ã", "ì", "ò" and "ý" keep their marks. Sorting depends on
    // this exact mapping.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"Ñandú", "NANDU"}, {"Straße", "STRASSE"},         {"João", "JOÃO"},
        {"Ángel", "ANGEL"}, {"angel", "ANGEL"}, {"Æsop ÿ Ÿ ø", "AESOP Y Y O"}, {"ìòý", "ÌÒÝ"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(MVObject::replaceCharsAndCapitalize(in), out) << in;
    }
}

TEST(MVObjectNames, SortByNameIgnoresCaseAndAccents) {
    std::vector<std::shared_ptr<MVObject>> list;
    // Folded, these compare as ALPHA, ALPHA2, EMILE, EVA, ZED, ZETA, so the accent does not push
    // "Émile" behind the plain letters.
    for (const char* name : {"zeta", "Émile", "alpha", "Alpha2", "eva", "Zed"}) {
        list.push_back(std::make_shared<MVObject>(name));
    }
    MVObject::sortByName(list);
    std::vector<std::string> names;
    for (const auto& o : list) names.push_back(o->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Alpha2", "Émile", "eva", "Zed", "zeta"}));
    EXPECT_TRUE(MVObject::nameLess(*list[0], *list[1]));
    // Names that fold to the same text must not be less than each other, since a sort needs a
    // strict ordering.
    EXPECT_FALSE(MVObject::nameLess(MVObject("ANGEL"), MVObject("Ángel")));
}

TEST(MVObjectJson, BaseFormRoundTrip) {
    // The constructor keeps the blanks that setName would trim, and both writing and reading JSON
    // preserve them.
    MVObject object("  Room 1 ");
    object.id = 5;
    object.sort = 3;
    object.setImportParameters({{"code", "R1"}});
    EXPECT_EQ(object.toJson().dump(),
              R"({"id":5,"sort":3,"name":"  Room 1 ","valid":true,"deleted":false,"alias":null,)"
              R"("importParameters":{"code":"R1"}})");

    // Gives alias and deleted values other than their defaults, so the round trip would show it if
    // either were not read back.
    object.setAlias(std::string("R"));
    object.setDeleted();
    MVObject copy;
    copy.populateFromJson(object.toJson());
    EXPECT_EQ(copy.toJson(), object.toJson());
}

TEST(MVObjectJson, EmptyMapGivesDefaultsWithoutNotifying) {
    // Filled with values first, because keys missing from the map must reset their fields rather
    // than leave the old contents.
    MVObject object("old");
    object.id = 4;
    object.setAlias(std::string("x"));
    object.setImportParameters({{"a", "b"}});
    Counter counter(object);
    object.populateFromJson(Json::object());
    EXPECT_EQ(object.id, 0);
    EXPECT_EQ(object.sort, 0);
    EXPECT_EQ(object.getName(), "");
    EXPECT_TRUE(object.valid());
    EXPECT_FALSE(object.deleted());
    EXPECT_FALSE(object.getAlias().has_value());
    EXPECT_TRUE(object.getImportParameters().empty());
    // Reading replaces the whole state without telling listeners; a caller that needs them
    // informed has to do so itself.
    EXPECT_EQ(counter.count, 0);
}

TEST(MVObjectJson, ImportParametersReadAsText) {
    MVObject object;
    // Values that are not texts are stored as their JSON spelling, so null becomes the text
    // "null", while a text is stored without quotes.
    object.populateFromJson(Json::parse(R"({"importParameters":{"code":7,"flag":false,"none":null,"s":"x"}})"));
    EXPECT_EQ(object.getImportParameters(),
              (ImportParameters{{"code", "7"}, {"flag", "false"}, {"none", "null"}, {"s", "x"}}));

    object.populateFromJson(Json::parse(R"({"importParameters":[1,2]})"));
    EXPECT_TRUE(object.getImportParameters().empty()) << "a non-object is ignored after emptying";
}

TEST(MVObjectJson, WrongTypeFailsAfterStoringEarlierKeys) {
    // Types are not converted: "3" is no id, 0 is no flag, and 3.5 is refused rather than cut to
    // 3.
    for (const char* text : {R"({"id":"3"})", R"({"id":3.5})", R"({"sort":true})", R"({"name":1})",
                             R"({"valid":"yes"})", R"({"deleted":0})", R"({"alias":5})"}) {
        MVObject object;
        EXPECT_THROW(object.populateFromJson(Json::parse(text)), TypeError) << text;
    }
    MVObject object;
    // Reading fails at "valid", after id, sort and name have been stored. There is no rollback, so
    // after a TypeError the object holds a mix of new and old values.
    EXPECT_THROW(object.populateFromJson(Json::parse(R"({"id":9,"sort":2,"name":"N","valid":1})")), TypeError);
    EXPECT_EQ(object.id, 9);
    EXPECT_EQ(object.sort, 2);
    EXPECT_EQ(object.getName(), "N");
}

TEST(MVObjectLifecycle, ReleaseResourcesEndsNotification) {
    MVObject object;
    object.setImportParameters({{"a", "b"}});
    Counter counter(object);
    object.releaseResources();
    object.markModified();
    EXPECT_EQ(counter.count, 0);
    // Release cuts the link from the object's side, so a listener's holder may still have its
    // connection but finds it disconnected.
    EXPECT_FALSE(counter.connection.connected());
    EXPECT_TRUE(object.getImportParameters().empty());
}

}  // namespace
}  // namespace morvalen
