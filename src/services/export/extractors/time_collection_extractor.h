#pragma once

#include <memory>
#include <vector>

#include "services/export/export_item.h"
#include "services/export/export_records.h"

namespace morvalen {

class TimeCollection;

// One TimeCollectionData per distinct time collection the items use, in first-use order.
class TimeCollectionExtractor {
public:
    std::vector<TimeCollectionData> extractTimeCollections(const std::vector<ExportItem>& items) const;
    static std::vector<std::shared_ptr<TimeCollection>> timeCollectionsFromSource(MVObject& owner);
    static TimeCollectionData extractTimeCollection(const TimeCollection& collection);
};

}  // namespace morvalen
