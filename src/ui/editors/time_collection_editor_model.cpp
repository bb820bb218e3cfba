/*
 * Keeps one selected collection and the text of its name together and applies the toolbar's
 * actions to the school. The main collection is whichever one the school lists first, looked up
 * again at each question, so no flag has to follow a change of order. Whoever changes the school
 * elsewhere calls followSchool afterwards, which drops a selection the school no longer holds.
 * Combining takes two calls: startCombine answers with a notice or a question, and combine does
 * the rebuild once the question is confirmed.
 */
#include "ui/editors/time_collection_editor_model.h"

#include <algorithm>

#include "generated/s.h"
#include "objects/course.h"
#include "objects/school.h"
#include "services/time/main_collection_rebuilder.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

TimeCollectionEditorModel::TimeCollectionEditorModel(std::shared_ptr<School> school) : _school(std::move(school)) {
    // The parameter has been moved from by now, so _main() reads the member. Without a school or a
    // collection it gives null, and select then leaves nothing selected.
    select(_main());
}

std::vector<std::shared_ptr<TimeCollection>> TimeCollectionEditorModel::collections() const {
    return _school ? _school->timeCollections() : std::vector<std::shared_ptr<TimeCollection>>{};
}

std::shared_ptr<TimeCollection> TimeCollectionEditorModel::_main() const {
    const auto all = collections();
    return all.empty() ? nullptr : all.front();
}

std::string TimeCollectionEditorModel::choiceKey(const TimeCollection& collection) {
    // A collection with id 3 named "Lab" has the key "3_Lab". The name is part of it, so a key
    // made before a rename no longer matches afterwards.
    return std::to_string(collection.id) + "_" + collection.getName();
}

void TimeCollectionEditorModel::select(const std::shared_ptr<TimeCollection>& collection) {
    if (!collection) return;
    _selected = collection;
    _nameText = collection->getName();
}

bool TimeCollectionEditorModel::selectByKey(const std::string& key) {
    for (const auto& collection : collections()) {
        if (collection && choiceKey(*collection) == key) {
            select(collection);
            return true;
        }
    }
    return false;
}

void TimeCollectionEditorModel::followSchool() {
    const auto all = collections();
    // Compares pointers, not ids: another object with the same id counts as a different
    // collection. While the selection stands, the name text is left as it is.
    if (_selected && std::find(all.begin(), all.end(), _selected) != all.end()) return;
    _selected = nullptr;
    // Cleared by hand because select ignores null: in a school left without collections, the old
    // name would otherwise stay.
    _nameText.clear();
    select(_main());
}

bool TimeCollectionEditorModel::isMainSelected() const {
    return _selected && _selected == _main();
}

bool TimeCollectionEditorModel::deleteOffered() const {
    return _selected && !isMainSelected();
}

bool TimeCollectionEditorModel::allEqualTicked() const {
    return !_selected || _selected->allEqual();
}

bool TimeCollectionEditorModel::combineOffered() const {
    // Two collections can only come from a school that exists, so this test must come before the
    // dereference below.
    if (collections().size() < 2 || !isMainSelected()) return false;
    return MainCollectionRebuilder(*_school).combinedBoundaries().size() >= 2;
}

std::shared_ptr<TimeCollection> TimeCollectionEditorModel::addCollection(const S& texts) {
    if (!_school) return nullptr;
    auto added = std::make_shared<TimeCollection>(texts.timeCollectionEditorNewCollectionName());
    if (const auto main = _main()) {
        // The days are set up before any slot is added, because the loop below addresses them by
        // index.
        added->initialize(main->getDays());
        added->setStartHour(main->startHour());
        added->setStartMinute(main->startMinute());
        added->setAllEqual(main->allEqual());
        for (int day = 0; day < main->getDays(); ++day) {
            // Empties the day, so that it ends up with exactly the slots copied from the main
            // collection.
            added->setNumSlots(day, 0);
            const auto& slots = main->getTimeSlotsForDay(day);
            for (std::size_t slot = 0; slot < slots.size(); ++slot) {
                const auto& types = main->slotTypes();
                // The type table may have fewer days or slots than the slot lists; a slot without
                // an entry is copied as lective.
                const SlotType type = static_cast<std::size_t>(day) < types.size() && slot < types[day].size()
                                          ? types[day][slot]
                                          : slotTypeLective;
                added->addSlot(day, slots[slot]->getStartMinutes(), slots[slot]->getDurationMinutes(), type);
            }
        }
    } else {
        // With nothing to copy, the new collection keeps whatever initialize sets up for five
        // days.
        added->initialize(5);
    }
    _school->addTimeCollection(added);
    select(added);
    return added;
}

bool TimeCollectionEditorModel::deleteSelected() {
    if (!_selected || collections().size() < 2 || isMainSelected()) return false;
    const auto main = _main();
    // A pointer of its own keeps the collection and its id at hand even if _selected changes while
    // the school is being edited.
    const auto leaving = _selected;
    // Courses must not name a collection the school no longer holds: they move to the main one.
    for (const auto& course : _school->courses()) {
        if (course && course->getTimeCollection() == leaving) _school->changeCourseTimeCollection(course, main);
    }
    if (!_school->removeTimeCollection(leaving->id)) return false;
    _selected = nullptr;
    _nameText.clear();
    select(_main());
    return true;
}

void TimeCollectionEditorModel::rename(const std::string& text) {
    if (!_selected) return;
    // Set before the school notifies, so a listener that reads nameText gets the new text.
    _nameText = text;
    _selected->setName(text);
    _school->notifyListeners();
}

void TimeCollectionEditorModel::setAllEqual(bool allEqual) {
    if (_selected) _selected->setAllEqual(allEqual);
}

TimeCollectionEditorModel::CombineStart TimeCollectionEditorModel::startCombine(const S& texts) const {
    CombineStart start;
    // Both fields are still empty here, so the caller has neither a notice nor a question to show.
    if (!combineOffered()) return start;
    const RebuildOutcome preview = MainCollectionRebuilder(*_school).preview();
    if (!preview.changesAnything()) {
        start.notice = texts.timeCollectionEditorRebuildAlreadyMatches();
        return start;
    }
    start.question = Question{
        texts.timeCollectionEditorRebuildFromOthers(),
        texts.timeCollectionEditorRebuildConfirm(
            _selected ? _selected->getName() : std::string(), static_cast<long long>(preview.addedBoundaries.size()),
            static_cast<long long>(preview.removedBoundaries.size()), preview.keptPreferenceCount),
        texts.cancel(), texts.timeCollectionEditorRebuildAction()};
    return start;
}

std::string TimeCollectionEditorModel::combine(const S& texts) {
    const RebuildOutcome outcome = MainCollectionRebuilder(*_school).rebuild();
    const auto main = _main();
    // The first day's slot count stands for the collection in the notice; it is 0 when there is no
    // main collection or it has no days.
    const long long slots = main && main->getDays() > 0 ? main->getNumSlots(0) : 0;
    return texts.timeCollectionEditorRebuildDone(slots, outcome.keptPreferenceCount);
}

TimeCollectionEditorModel::Warning TimeCollectionEditorModel::openingWarning(const S& texts) {
    return {texts.warning(), texts.timeCollectionEditorWarningContent(), texts.timeCollectionEditorUnderstand()};
}

}  // namespace morvalen
