#pragma once

namespace morvalen {

// A school object that can own a timetable board: teachers, student groups, rooms, meetings and
// the three group-lecture classes. The board reads its id, sessions and time collection and
// listens to its change notifications; the panel factory only tests for the interface.
class PanelSchedulable {
public:
    virtual ~PanelSchedulable() = default;
};

}  // namespace morvalen
