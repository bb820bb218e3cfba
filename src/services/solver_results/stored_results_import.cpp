/*
 * Finds solver results stored on the server for a range of dates and saves a chosen one as a
 * temporary file. search fills the item list and the school names, filteredItems narrows the list
 * to the selected school, and load fetches one result by id and returns the path of the file it
 * wrote. Changing a date discards the results, since they belong to the old range. Both requests
 * are coroutines that outlast their first call, so after each wait they check a shared flag before
 * touching the object. Failures end up as text in _error, and listeners are told of each change of
 * state.
 */
#include "services/solver_results/stored_results_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "exceptions/errors.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// std::tm counts years from 1900 and months from 0, so January 2024 is held as 124 and 0. The day
// is that of the machine's time zone.
std::chrono::year_month_day localDate(std::chrono::system_clock::time_point time) {
    const std::time_t whole = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&whole, &local);
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

// The remainder keeps the output to two digits: 7 gives "07".
std::string twoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

// The answer's text "message", when it has one.
std::optional<std::string> messageOf(const HttpReply& reply) {
    // A body that cannot be parsed counts as having no message, so the caller falls back to its
    // own text with the status code.
    try {
        const Json body = parseDocumentText(reply.body);
        if (body.is_object() && body.contains("message") && body["message"].is_string()) {
            return body["message"].get<std::string>();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Read like a document file, measured before anything is built: an answer nested deeper than
// any document would otherwise take the parser past the end of its stack.
Json parseObject(const HttpReply& reply) {
    Json body = parseDocumentText(reply.body);
    if (!body.is_object()) {
        throw FormatError("the answer is not a JSON object");
    }
    return body;
}

}  // namespace

StoredResultsImport::StoredResultsImport(HttpClient& transport, const Clock& clock, std::string accessToken)
    : _transport(transport), _clock(clock), _token(std::move(accessToken)) {
    // Read once, so both ends of the range come from the same moment. 604800 s are seven days.
    const auto now = _clock.wallNow();
    _to = localDate(now);
    _from = localDate(now - std::chrono::seconds(604800));
}

// search and load hold their own handle on this flag, so a request that resumes later can see that
// the object is gone without reading a member.
StoredResultsImport::~StoredResultsImport() {
    *_alive = false;
}

// 5 March 2024 becomes "2024-03-05", the form used in the list query.
std::string StoredResultsImport::apiDate(std::chrono::year_month_day date) {
    return std::to_string(static_cast<int>(date.year())) + "-" + twoDigits(static_cast<unsigned>(date.month())) + "-" +
           twoDigits(static_cast<unsigned>(date.day()));
}

// 5 March 2024 becomes "05/03/2024".
std::string StoredResultsImport::displayDate(std::chrono::year_month_day date) {
    return twoDigits(static_cast<unsigned>(date.day())) + "/" + twoDigits(static_cast<unsigned>(date.month())) + "/" +
           std::to_string(static_cast<int>(date.year()));
}

// Gives back any text it cannot read unchanged. "2024-03-05T14:07:09" becomes "05/03/2024  14:07":
// without a zone the time is shown as written, with one it is converted to local time.
std::string StoredResultsImport::displayDateTime(const std::string& text) {
    // Groups 1 to 3 are the date, 4 to 6 the time and 7 the zone. Fractions of a second are
    // accepted but not captured.
    static const std::regex iso(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$)");
    std::smatch m;
    if (!std::regex_match(text, m, iso)) {
        return text;
    }
    std::tm parts{};
    // The pattern lets through only short runs of digits, so these conversions cannot throw.
    parts.tm_year = std::stoi(m[1]) - 1900;
    parts.tm_mon = std::stoi(m[2]) - 1;
    parts.tm_mday = std::stoi(m[3]);
    parts.tm_hour = std::stoi(m[4]);
    parts.tm_min = std::stoi(m[5]);
    parts.tm_sec = m[6].matched ? std::stoi(m[6]) : 0;
    // The pattern checks digits, not ranges: month 13 or hour 24 gets this far and is returned as
    // written.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59) {
        return text;
    }
    std::tm local{};
    if (m[7].matched) {
        // timegm reads the fields as UTC, whatever the machine's zone; the offset is taken out
        // afterwards.
        std::time_t utc = timegm(&parts);
        const std::string zone = m[7];
        if (zone != "Z") {
            // Without the colon "+02:00" and "+0200" read alike: "02" and "00" give 7200 s.
            const std::string digits = std::regex_replace(zone.substr(1), std::regex(":"), "");
            const int offset = std::stoi(digits.substr(0, 2)) * 3600 + std::stoi(digits.substr(2, 2)) * 60;
            // A zone ahead of UTC is subtracted: 14:07 at +02:00 is 12:07 UTC.
            utc += zone[0] == '+' ? -offset : offset;
        }
        localtime_r(&utc, &local);
    } else {
        local = parts;
    }
    return twoDigits(static_cast<unsigned>(local.tm_mday)) + "/" + twoDigits(static_cast<unsigned>(local.tm_mon + 1)) +
           "/" + std::to_string(local.tm_year + 1900) + "  " + twoDigits(static_cast<unsigned>(local.tm_hour)) + ":" +
           twoDigits(static_cast<unsigned>(local.tm_min));
}

// "sc/12" with 1000 gives "aws_import_sc12_1000.mvx". Slashes and dots are dropped, so the id
// cannot point to another folder.
std::string StoredResultsImport::fileNameFor(std::optional<std::string> schoolId, long long millis) {
    // The id comes from the server: only these characters may reach a file name.
    std::string kept;
    for (const char c : schoolId.value_or("")) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            kept += c;
        }
    }
    // Covers both a missing id and one without a single permitted character.
    if (kept.empty()) {
        kept = "unknown";
    }
    return "aws_import_" + kept + "_" + std::to_string(millis) + ".mvx";
}

std::string StoredResultsImport::encodePathSegment(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that the shift gives an index from 0 to 15 for bytes above 127 too. "/"
    // becomes "%2F", which keeps an id within one path segment; a character of several UTF-8 bytes
    // becomes several escapes.
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string StoredResultsImport::writeResultFile(const std::string& content, std::optional<std::string> schoolId,
                                                 const Clock& clock) {
    const std::string directory = temporaryDocumentsDirectory();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
    // Each name that is already taken moves the number on by one millisecond, so two results saved
    // at the same moment get different files.
    for (int attempt = 0; attempt < 1000; ++attempt, ++millis) {
        const std::string path = directory + "/" + fileNameFor(schoolId, millis);
        // O_EXCL lets the call succeed only if it creates the file, so an existing file or link is
        // never written over. Mode 0600 keeps the result to its owner.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw OsFileError("Cannot create file " + path, errno, path);
        }
        std::size_t written = 0;
        while (written < content.size()) {
            // write may take fewer bytes than offered, so the loop goes on from what was written;
            // an interrupted call is repeated from the same place.
            const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Kept before close, which may change errno.
                const int error = errno;
                ::close(fd);
                throw OsFileError("Cannot write file " + path, error, path);
            }
            written += static_cast<std::size_t>(n);
        }
        // A write error can surface as late as here, so the path is returned only after both calls
        // succeed.
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            throw OsFileError("Cannot write file " + path, errno, path);
        }
        return path;
    }
    throw FileSystemError("Cannot create a file for the result in " + directory);
}

// Does not notify; callers do so once their own changes are complete. Pointers from filteredItems
// do not outlive this.
void StoredResultsImport::_hideResults() {
    _resultsShown = false;
    _items.reset();
    _schoolNames.clear();
    _selectedSchool.reset();
    _error.reset();
}

// One day (86400 s) past now, worked out afresh on each call so that the limit moves with the
// clock.
std::chrono::year_month_day StoredResultsImport::latestDate() const {
    return localDate(_clock.wallNow() + std::chrono::seconds(86400));
}

std::chrono::year_month_day StoredResultsImport::pickable(std::chrono::year_month_day date) const {
    // ok() comes first: an impossible date such as 31 February has no dependable day count to
    // compare, and becomes the earliest date.
    if (!date.ok() || std::chrono::sys_days(date) < std::chrono::sys_days(earliestDate)) return earliestDate;
    const auto latest = latestDate();
    return std::chrono::sys_days(date) > std::chrono::sys_days(latest) ? latest : date;
}

// Keeps _from no later than _to by moving the other end: with 1 to 8 March, choosing 10 March
// gives 10 to 10 March.
void StoredResultsImport::setFrom(std::chrono::year_month_day date) {
    _from = pickable(date);
    if (std::chrono::sys_days(_from) > std::chrono::sys_days(_to)) {
        _to = _from;
    }
    _hideResults();
    notifyListeners();
}

// The mirror of setFrom: with 5 to 8 March, choosing 2 March gives 2 to 2 March.
void StoredResultsImport::setTo(std::chrono::year_month_day date) {
    _to = pickable(date);
    if (std::chrono::sys_days(_to) < std::chrono::sys_days(_from)) {
        _from = _to;
    }
    _hideResults();
    notifyListeners();
}

// The name is not checked against the known schools; an unknown one makes filteredItems empty.
void StoredResultsImport::selectSchool(std::optional<std::string> name) {
    _selectedSchool = std::move(name);
    notifyListeners();
}

// Counts the whole answer, whichever school is selected.
std::size_t StoredResultsImport::itemCount() const {
    return _items ? _items.get().size() : 0;
}

// The pointers lead into _items and hold only until the next search or change of date. With no
// school selected the result is empty, not the full list.
std::vector<const Json*> StoredResultsImport::filteredItems() const {
    std::vector<const Json*> items;
    if (!_selectedSchool || !_items) {
        return items;
    }
    for (const auto& item : _items.get()) {
        if (item.is_object() && item.contains("schoolName") && item["schoolName"].is_string() &&
            item["schoolName"].get<std::string>() == *_selectedSchool) {
            items.push_back(&item);
        }
    }
    return items;
}

// The path is appended as it is, so callers must already have encoded whatever needs it.
HttpRequest StoredResultsImport::_request(const std::string& path, std::chrono::seconds connectTimeout) const {
    HttpRequest request;
    request.method = "GET";
    request.url = solverAdminBaseUrl() + path;
    request.headers = {{"Authorization", "Bearer " + _token}, {"Accept", "application/json"}};
    request.connectTimeout = connectTimeout;
    request.maxResponseBytes = maxDocumentFileBytes;
    return request;
}

Task<void> StoredResultsImport::search() {
    const auto alive = _alive;
    const S texts = appStrings();
    _searching = true;
    // Old results go before the wait begins, so a search that fails leaves none on show.
    _hideResults();
    notifyListeners();
    try {
        auto sending = _transport.send(
            _request("/admin/solver/results/list?from=" + apiDate(_from) + "&to=" + apiDate(_to), listConnectTimeout));
        const HttpOutcome outcome = co_await sending;
        // Past this point the object may no longer exist, so the flag is read through the local
        // handle and no member is touched.
        if (!*alive) {
            co_return;
        }
        // Thrown so that a failed connection takes the same way out as an unreadable answer,
        // through the catch below.
        if (!outcome.received()) {
            throw FileSystemError(outcome.failure.message);
        }
        if (outcome.reply->status == 200) {
            const Json body = parseObject(*outcome.reply);
            // A missing or null "items" counts as an empty list; any other value that is not a
            // list is an error.
            Json items = body.contains("items") && !body["items"].is_null() ? body["items"] : Json::array();
            if (!items.is_array()) {
                throw FormatError("\"items\" is not a list");
            }
            // The set removes duplicates and sorts the names for the school list.
            std::set<std::string> names;
            for (const auto& item : items) {
                if (item.is_object() && item.contains("schoolName") && item["schoolName"].is_string() &&
                    !item["schoolName"].get<std::string>().empty()) {
                    names.insert(item["schoolName"].get<std::string>());
                }
            }
            _items = OwnedJson(std::move(items));
            _schoolNames.assign(names.begin(), names.end());
            _resultsShown = true;
            // With a single school there is nothing to choose, so filteredItems has content at
            // once.
            if (_schoolNames.size() == 1) {
                _selectedSchool = _schoolNames.front();
            }
        } else {
            // The server's own message takes precedence over the general text with the status.
            _error =
                messageOf(*outcome.reply).value_or(texts.awsImportDialogErrorFetchingResults(outcome.reply->status));
        }
    } catch (const std::exception& error) {
        if (*alive) {
            _error = texts.awsImportDialogNetworkError(error.what());
        }
    }
    if (*alive) {
        _searching = false;
        notifyListeners();
    }
}

// Returns the path of the finished file, or none; when the object still exists, a failure also
// leaves its reason in _error.
Task<std::optional<std::string>> StoredResultsImport::load(std::string id) {
    const auto alive = _alive;
    const S texts = appStrings();
    _loadingId = id;
    _error.reset();
    notifyListeners();
    std::optional<std::string> path;
    std::optional<std::string> schoolId;
    // Looked up before the request, because a new search or date may drop the list during the
    // wait. The school id serves only the file name.
    if (_items) {
        for (const auto& item : _items.get()) {
            // value supplies null for a missing "id", so the is_string test fails and the key is
            // read only where it exists.
            if (item.is_object() && item.value("id", Json()).is_string() && item["id"].get<std::string>() == id &&
                item.contains("schoolId") && item["schoolId"].is_string()) {
                schoolId = item["schoolId"].get<std::string>();
            }
        }
    }
    try {
        auto sending = _transport.send(_request("/admin/solver/results/" + encodePathSegment(id), loadConnectTimeout));
        const HttpOutcome outcome = co_await sending;
        if (!*alive) {
            co_return std::nullopt;
        }
        if (!outcome.received()) {
            throw FileSystemError(outcome.failure.message);
        }
        if (outcome.reply->status != 200) {
            _error = messageOf(*outcome.reply).value_or(texts.awsImportDialogErrorLoadingFile(outcome.reply->status));
        } else {
            const Json body = parseObject(*outcome.reply);
            const auto result = body.find("resultJson");
            if (result == body.end() || result->is_null()) {
                _error = texts.awsImportDialogNoResultData();
            } else if (!result->is_object()) {
                _error = texts.awsImportDialogUnexpectedFormat();
            } else {
                // A result wrapped in a "school" object is unwrapped, so the file holds the inner
                // object; otherwise the whole result is written.
                const Json& content =
                    result->contains("school") && (*result)["school"].is_object() ? (*result)["school"] : *result;
                // An error while writing the file is caught below as well and shown like a failed
                // download.
                path = writeResultFile(content.dump(), schoolId, _clock);
            }
        }
    } catch (const std::exception& error) {
        if (*alive) {
            _error = texts.awsImportDialogErrorLoadingFileDetail(error.what());
        }
    }
    if (!*alive) {
        co_return std::nullopt;
    }
    // Reached after success and failure alike, so the loading mark does not stay behind.
    _loadingId.reset();
    notifyListeners();
    co_return path;
}

}  // namespace morvalen
