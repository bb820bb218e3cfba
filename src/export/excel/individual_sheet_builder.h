#pragma once

#include <vector>

#include "export/excel/excel_strings.h"
#include "services/export/export_item.h"
#include "services/export/export_records.h"

namespace morvalen {

class XlsxSheet;

// The classic week grid of one export item: a row per distinct slot time of its time
// collections, a column per day, each session merged over the rows it lasts. The item's own kind
// is left out of the cell texts (a group's sheet does not repeat the group).
void buildIndividualSheet(XlsxSheet& sheet, const TimetableData& timetable,
                          const std::vector<TimeCollectionData>& timeCollections, ExportType type,
                          const ExcelStrings& strings);

}  // namespace morvalen
