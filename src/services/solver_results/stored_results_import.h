#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "generated/s.h"
#include "interfaces/clock.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "utils/change_notifier.h"
#include "utils/owned_json.h"

namespace morvalen {

// The administrators' look-up of the solver results the back end keeps: a date range, the
// list of results received in it grouped by school, and loading one result into a document
// file. The view state of the dialog without its widgets; notifies after every change. The
// transport is the pinned back-end client and must outlive the model.
class StoredResultsImport : public ChangeNotifier {
public:
    static constexpr std::chrono::seconds listConnectTimeout{15};
    static constexpr std::chrono::seconds loadConnectTimeout{30};

    StoredResultsImport(HttpClient& transport, const Clock& clock, std::string accessToken);
    ~StoredResultsImport() override;

    // Local calendar dates; the range is the last seven days up to today at the start.
    std::chrono::year_month_day from() const { return _from; }
    std::chrono::year_month_day to() const { return _to; }
    // A from date after the to date moves the to date along, and the other way round; both
    // hide the results. A date outside the pickable range is taken as its nearer end.
    void setFrom(std::chrono::year_month_day date);
    void setTo(std::chrono::year_month_day date);
    // The dates the picker offers: 1 January 2020 up to the local date one day after now.
    static constexpr std::chrono::year_month_day earliestDate{std::chrono::year(2020), std::chrono::January,
                                                              std::chrono::day(1)};
    std::chrono::year_month_day latestDate() const;
    std::chrono::year_month_day pickable(std::chrono::year_month_day date) const;

    Task<void> search();
    // Writes the chosen result into a new file of the private temporary-documents directory
    // and gives its path; none (with the error message set) when it failed or the model was
    // closed meanwhile.
    Task<std::optional<std::string>> load(std::string id);

    // The dialog went away: answers that arrive later change nothing.
    void close() { *_alive = false; }

    bool searching() const noexcept { return _searching; }
    bool resultsShown() const noexcept { return _resultsShown; }
    const std::optional<std::string>& errorMessage() const noexcept { return _error; }
    const std::vector<std::string>& schoolNames() const noexcept { return _schoolNames; }
    const std::optional<std::string>& selectedSchool() const noexcept { return _selectedSchool; }
    void selectSchool(std::optional<std::string> name);
    const std::optional<std::string>& loadingId() const noexcept { return _loadingId; }
    std::size_t itemCount() const;
    // The items of the selected school in the order received (each a JSON object).
    std::vector<const nlohmann::ordered_json*> filteredItems() const;

    static std::string apiDate(std::chrono::year_month_day date);
    static std::string displayDate(std::chrono::year_month_day date);
    // An ISO 8601 date-time in local time as "dd/mm/yyyy  hh:mm"; other text unchanged.
    static std::string displayDateTime(const std::string& text);
    // "aws_import_" + the school id kept to [A-Za-z0-9_-] ("unknown" when nothing is left) +
    // "_" + millis + ".mvx".
    static std::string fileNameFor(std::optional<std::string> schoolId, long long millis);
    // Percent-encoding of one path segment (RFC 3986 unreserved characters stay).
    static std::string encodePathSegment(std::string_view text);
    // Creates the file exclusively and owner-only in the private temporary-documents directory
    // (the next millisecond when the name is taken) and writes content; its path.
    static std::string writeResultFile(const std::string& content, std::optional<std::string> schoolId,
                                       const Clock& clock);

private:
    void _hideResults();
    HttpRequest _request(const std::string& path, std::chrono::seconds connectTimeout) const;

    HttpClient& _transport;
    const Clock& _clock;
    std::string _token;
    std::chrono::year_month_day _from;
    std::chrono::year_month_day _to;
    bool _searching = false;
    bool _resultsShown = false;
    std::optional<std::string> _error;
    OwnedJson _items;
    std::vector<std::string> _schoolNames;
    std::optional<std::string> _selectedSchool;
    std::optional<std::string> _loadingId;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
