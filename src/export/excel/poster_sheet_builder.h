#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/excel/excel_strings.h"

namespace morvalen {

class MVObject;
class XlsxSheet;

// A poster sheet: one row per owner (student groups or teachers), one column per time slot of the
// week that any owner uses, each placed session drawn across the slots it covers. Owners and
// sessions that cannot be read are skipped. In professor mode a cell names each lecture with its
// group; otherwise it names the lectures and marks a cell with several with `multiLabel`.
// Returns the sheet columns at which each day begins, left to right, where printed pages break.
std::vector<int> buildPosterSheet(const std::string& title, const std::function<std::string(const MVObject&)>& labelOf,
                                  const std::vector<std::shared_ptr<MVObject>>& owners, XlsxSheet& sheet,
                                  const ExcelStrings& strings, bool professorMode);

}  // namespace morvalen
