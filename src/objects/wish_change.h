#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace morvalen {

// One cell of a wish grid, as the wishes editor selects it.
struct CellPosition {
    int day = 0;
    int slot = 0;

    CellPosition(int dayIndex, int slotIndex) : day(dayIndex), slot(slotIndex) {}

    friend bool operator==(const CellPosition&, const CellPosition&) = default;
    std::size_t hashCode() const { return std::hash<int>{}(day) ^ std::hash<int>{}(slot); }
    std::string toString() const {
        return "CellPosition(day: " + std::to_string(day) + ", slot: " + std::to_string(slot) + ")";
    }
};

}  // namespace morvalen

template <>
struct std::hash<morvalen::CellPosition> {
    std::size_t operator()(const morvalen::CellPosition& cell) const noexcept { return cell.hashCode(); }
};

namespace morvalen {

// One undoable step of the wishes editor: the cells it changed (a copy of the selection then),
// the value each had before, and the value written into all of them.
struct WishChange {
    std::unordered_set<CellPosition> cells;
    std::unordered_map<CellPosition, std::int64_t> oldValues;
    std::int64_t newValue = 0;

    WishChange(std::unordered_set<CellPosition> changedCells,
               std::unordered_map<CellPosition, std::int64_t> previousValues, std::int64_t value)
        : cells(std::move(changedCells)), oldValues(std::move(previousValues)), newValue(value) {}

    std::string toString() const {
        return "WishChange(cells: " + std::to_string(cells.size()) + ", newValue: " + std::to_string(newValue) + ")";
    }
};

}  // namespace morvalen
