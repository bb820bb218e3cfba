#pragma once

// The school-system selector's rules without any widget: the generic system, the countries'
// shown names and order, and the chosen years.

#include <string>
#include <vector>

#include "config/school_system_data.h"
#include "generated/s.h"

namespace morvalen {

// The system offered under "Other": primary (years 1 to 6), lower (7 to 9) and upper secondary
// (10 to 12), each year with the same nine subjects.
SchoolSystem genericSchoolSystem(const S& texts);
// The country's shown name; a code outside the table is shown as it is.
std::string localizedCountryName(const S& texts, const std::string& code);

class SchoolSystemChoice {
public:
    // The drop-down's entries: the catalogue's systems by their shown names (lower case, code
    // unit by code unit), then the generic system. The generic system is built once, with the
    // texts of this moment.
    SchoolSystemChoice(std::vector<SchoolSystem> catalogue, const S& texts);
    // The entries point into the object itself.
    SchoolSystemChoice(const SchoolSystemChoice&) = delete;
    SchoolSystemChoice& operator=(const SchoolSystemChoice&) = delete;

    const std::vector<const SchoolSystem*>& entries() const noexcept { return _entries; }
    const SchoolSystem& selected() const { return *_selected; }
    std::size_t selectedIndex() const;
    // Another country: the choice empties.
    void select(std::size_t entry);
    // Years are told apart by identity; the list keeps the order they were ticked in.
    void setTicked(const SchoolYear& year, bool ticked);
    bool isTicked(const SchoolYear& year) const;
    std::vector<SchoolYear> chosenYears() const;
    std::size_t chosenCount() const { return _chosen.size(); }

private:
    std::vector<SchoolSystem> _catalogue;
    SchoolSystem _generic;
    std::vector<const SchoolSystem*> _entries;
    const SchoolSystem* _selected = nullptr;
    std::vector<const SchoolYear*> _chosen;
};

}  // namespace morvalen
