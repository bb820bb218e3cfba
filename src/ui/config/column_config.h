#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/config/cell.h"
#include "utils/text.h"

namespace morvalen {

// One column of an object list: heading, key (unique in its configuration), whether it is shown
// as numeric, the cell of an item and the ascending order of two items.
template <typename T>
struct ColumnConfig {
    std::string label;
    std::string key;
    bool sortable = true;
    bool numeric = false;
    std::function<Cell(const std::shared_ptr<T>&)> cellBuilder;
    std::function<int(const std::shared_ptr<T>&, const std::shared_ptr<T>&)> comparator;
    // Optional: the count that comparator orders by, read once per row when the list sorts (for
    // counts that are dear to compute, such as the minutes a teacher is in school).
    std::function<long long(const std::shared_ptr<T>&)> sortCount = {};
    // Optional: the text that comparator orders by, compared in UTF-16 code units and read once
    // per row when the list sorts (a case-blind name comparison would convert both names at
    // every one of the sort's comparisons).
    std::function<std::u16string(const std::shared_ptr<T>&)> sortText = {};
};

}  // namespace morvalen
