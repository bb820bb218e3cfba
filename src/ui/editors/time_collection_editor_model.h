#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvalen {

class S;
class School;
class TimeCollection;

// The rules of the time-collection editor: which collection is selected, what its toolbar
// offers, and what adding, deleting, renaming, the all-days-equal flag and "Combine the others"
// do to the school. It changes the collections and the school through their own operations and
// records no change of its own; the school's listeners hear every change.
class TimeCollectionEditorModel {
public:
    // A modal question: title, text and the two answers.
    struct Question {
        std::string title;
        std::string text;
        std::string cancelLabel;
        std::string confirmLabel;
    };
    // The first step of "Combine the others": a notice when there is nothing to combine, else
    // the question to ask before the rebuild.
    struct CombineStart {
        std::optional<std::string> notice;
        std::optional<Question> question;
    };
    // The warning shown when the editor opens: title, text and its one button.
    struct Warning {
        std::string title;
        std::string text;
        std::string buttonLabel;
    };

    // Selects the school's first (main) collection, when it has one.
    explicit TimeCollectionEditorModel(std::shared_ptr<School> school);

    const std::shared_ptr<School>& school() const noexcept { return _school; }
    // The school's collections in its order.
    std::vector<std::shared_ptr<TimeCollection>> collections() const;
    // What tells the drop-down's entries apart: id + "_" + name.
    static std::string choiceKey(const TimeCollection& collection);

    const std::shared_ptr<TimeCollection>& selected() const noexcept { return _selected; }
    // A choice of none changes nothing; the name field takes the chosen collection's name.
    void select(const std::shared_ptr<TimeCollection>& collection);
    // The collection of that drop-down key; false when the school has none.
    bool selectByKey(const std::string& key);
    const std::string& nameText() const noexcept { return _nameText; }
    // The selection again after the school changed elsewhere: a collection that left the school
    // gives way to the first one.
    void followSchool();

    bool isMainSelected() const;
    bool deleteOffered() const;
    // Ticked when nothing is selected.
    bool allEqualTicked() const;
    // The combine button: the main collection selected, another beside it, and the others
    // together hold at least two boundaries (otherwise a rebuild would do nothing).
    bool combineOffered() const;

    // A copy of the main collection (or 5 default days in a school without one), named
    // "New Collection", added to the school and selected.
    std::shared_ptr<TimeCollection> addCollection(const S& texts);
    // Deletes the selected collection unless it is the main one or the last; the courses that
    // used it move to the main collection first, their sessions freed. Then the first
    // collection is selected. Answers whether it was deleted.
    bool deleteSelected();
    // Renames the selected collection to the text as typed. The school's listeners hear it (so
    // the document counts as changed), the collection's do not: a name is no time change.
    void rename(const std::string& text);
    void setAllEqual(bool allEqual);

    CombineStart startCombine(const S& texts) const;
    // Rebuilds the main collection from the others; answers the notice to show.
    std::string combine(const S& texts);

    static Warning openingWarning(const S& texts);

private:
    std::shared_ptr<TimeCollection> _main() const;

    std::shared_ptr<School> _school;
    std::shared_ptr<TimeCollection> _selected;
    std::string _nameText;
};

}  // namespace morvalen
