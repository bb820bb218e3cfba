/*
 * Holds the data behind the country and year picker: a built-in generic system, the translation of
 * country codes, and the choice itself. SchoolSystemChoice owns the catalogue and the generic
 * system, and its entries, selection and ticks are pointers into them. Changing the country clears
 * the ticks, so the chosen years belong to one system at a time.
 */
#include "ui/widgets/school_system_selector_model.h"

#include <algorithm>

#include "utils/text.h"

namespace morvalen {

// Makes twelve years in three cycles, each with the same nine subjects, in the language of the
// given texts.
SchoolSystem genericSchoolSystem(const S& t) {
    const std::vector<std::string> subjects = {
        t.courseWizardGenericSubjectMathematics(),
        t.courseWizardGenericSubjectLanguage(),
        t.courseWizardGenericSubjectForeignLanguage(),
        t.courseWizardGenericSubjectSciences(),
        t.courseWizardGenericSubjectSocialSciences(),
        t.courseWizardGenericSubjectPhysicalEducation(),
        t.courseWizardGenericSubjectArts(),
        t.courseWizardGenericSubjectMusic(),
        t.courseWizardGenericSubjectTechnology(),
    };
    // Both ends are included: 7 and 9 give the years 7, 8 and 9. The numbering runs on from cycle
    // to cycle.
    const auto cycle = [&](std::string name, int first, int last) {
        SchoolCycle made{std::move(name), {}};
        for (int year = first; year <= last; ++year) {
            made.years.push_back(SchoolYear{t.courseWizardGenericYear(year), subjects});
        }
        return made;
    };
    return SchoolSystem{
        "Other",
        {cycle(t.courseWizardGenericCyclePrimary(), 1, 6), cycle(t.courseWizardGenericCycleLowerSecondary(), 7, 9),
         cycle(t.courseWizardGenericCycleUpperSecondary(), 10, 12)}};
}

// Compares the code exactly, case included, and returns an unknown code unchanged, so a system
// from the catalogue still has a name to show.
std::string localizedCountryName(const S& t, const std::string& code) {
    struct Entry {
        const char* code;
        std::string (S::*text)() const;
    };
    // Holds pointers to methods rather than texts, so the one static table serves whichever
    // language is passed in.
    static const Entry table[] = {
        {"Spain", &S::courseWizardCountrySpain},
        {"USA", &S::courseWizardCountryUsa},
        {"France", &S::courseWizardCountryFrance},
        {"Catalonia", &S::courseWizardCountryCatalonia},
        {"Germany", &S::courseWizardCountryGermany},
        {"Italy", &S::courseWizardCountryItaly},
        {"Estonia", &S::courseWizardCountryEstonia},
        {"Portugal", &S::courseWizardCountryPortugal},
        {"Argentina", &S::courseWizardCountryArgentina},
        {"Brazil", &S::courseWizardCountryBrazil},
        {"Australia", &S::courseWizardCountryAustralia},
        {"New Zealand", &S::courseWizardCountryNewZealand},
        {"UK", &S::courseWizardCountryUk},
        {"South Africa", &S::courseWizardCountrySouthAfrica},
        {"Ireland", &S::courseWizardCountryIreland},
        {"Philippines", &S::courseWizardCountryPhilippines},
        {"Bolivia", &S::courseWizardCountryBolivia},
        {"Chile", &S::courseWizardCountryChile},
        {"Mauritius", &S::courseWizardCountryMauritius},
        {"Paraguay", &S::courseWizardCountryParaguay},
        {"Peru", &S::courseWizardCountryPeru},
        {"Uruguay", &S::courseWizardCountryUruguay},
        {"Other", &S::courseWizardCountryOther},
    };
    for (const auto& entry : table) {
        if (code == entry.code) {
            return (t.*entry.text)();
        }
    }
    return code;
}

// Takes the catalogue over for good. The pointers stored here aim at its elements, so _catalogue
// must not grow or be reordered afterwards.
SchoolSystemChoice::SchoolSystemChoice(std::vector<SchoolSystem> catalogue, const S& texts)
    : _catalogue(std::move(catalogue)), _generic(genericSchoolSystem(texts)) {
    std::vector<std::pair<std::u16string, const SchoolSystem*>> named;
    for (const auto& system : _catalogue) {
        // The sort key is the lower-case shown name, compared by UTF-16 unit and not by a
        // language's own rules: a name starting with "é" comes after one starting with "z".
        named.emplace_back(text::toUtf16(text::toLower(localizedCountryName(texts, system.country))), &system);
    }
    // Stable, so systems with equal names keep the catalogue's order.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : named) _entries.push_back(entry.second);
    // Added after the sort, so the generic system stays last whatever its name.
    _entries.push_back(&_generic);
    // The catalogue's first system, in its own order; the generic one without a catalogue.
    _selected = _catalogue.empty() ? &_generic : &_catalogue.front();
}

// The selection follows the catalogue's order but the index follows the sorted one. With a
// catalogue of Spain, then France, shown under those names, Spain is selected at first and its
// index is 1.
std::size_t SchoolSystemChoice::selectedIndex() const {
    return static_cast<std::size_t>(std::find(_entries.begin(), _entries.end(), _selected) - _entries.begin());
}

void SchoolSystemChoice::select(std::size_t entry) {
    if (entry < _entries.size()) {
        _selected = _entries[entry];
    }
    // Runs for a refused index too, and also when the same entry is selected again.
    _chosen.clear();
}

// Ticking a ticked year or unticking an unticked one changes nothing. A year ticked again goes to
// the end: tick A, tick B, untick A, tick A gives B, A.
void SchoolSystemChoice::setTicked(const SchoolYear& year, bool ticked) {
    const auto it = std::find(_chosen.begin(), _chosen.end(), &year);
    if (ticked && it == _chosen.end()) {
        _chosen.push_back(&year);
    } else if (!ticked && it != _chosen.end()) {
        _chosen.erase(it);
    }
}

bool SchoolSystemChoice::isTicked(const SchoolYear& year) const {
    return std::find(_chosen.begin(), _chosen.end(), &year) != _chosen.end();
}

// Returns copies, so the caller may keep them after the ticks change.
std::vector<SchoolYear> SchoolSystemChoice::chosenYears() const {
    std::vector<SchoolYear> years;
    for (const auto* year : _chosen) years.push_back(*year);
    return years;
}

}  // namespace morvalen
