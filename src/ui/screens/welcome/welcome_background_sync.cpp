/*
 * Keeps the welcome background's address list fresh and its pictures on disk. The sync class first
 * shows an address from the stored list through init, then sync asks the back end for changes,
 * replaces the stored list and returns the addresses to load. The image cache turns one address
 * into a local file, downloading it only when that file is missing. init has to run before sync,
 * as it reads the timestamp sent with the request and notes whether a stored picture is showing.
 */
#include "ui/screens/welcome/welcome_background_sync.h"

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "persistence/atomic_file.h"
#include "utils/md5.h"

namespace morvalen {

namespace {

// Letters, digits and "-_.~" pass unchanged and other bytes become "%" with two hex digits. A
// colon is 0x3A, so c >> 4 gives 3, c & 15 gives 10, and the result is "%3A".
std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

WelcomeBackgroundSync::WelcomeBackgroundSync(std::shared_ptr<KeyValueStore> store, HttpClient& http,
                                             std::string apiBase)
    : _store(std::move(store)), _http(http), _endpoint(std::move(apiBase) + path) {}

bool WelcomeBackgroundSync::isFetchable(const std::string& url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

std::string WelcomeBackgroundSync::requestUrl(const std::optional<std::string>& since) const {
    if (since && !since->empty()) {
        return _endpoint + "?since=" + percentEncode(*since);
    }
    return _endpoint;
}

std::optional<std::string> WelcomeBackgroundSync::_pick(const std::vector<std::string>& urls) {
    if (urls.empty()) return std::nullopt;
    // Both bounds are inclusive, hence size() - 1. With an empty list that subtraction would wrap
    // around, which the return above prevents.
    std::uniform_int_distribution<std::size_t> index(0, urls.size() - 1);
    return urls[index(_random)];
}

void WelcomeBackgroundSync::init() {
    std::vector<std::string> urls;
    try {
        if (_store) {
            urls = _store->getStringList(urlsKey).value_or(std::vector<std::string>{});
            _since = _store->getString(updatedAtKey);
        }
    } catch (...) {
        // A store that fails while being read counts as an empty list, so nothing is shown from
        // it.
        urls.clear();
    }
    _shownFromCache = !urls.empty();
    if (_shownFromCache) {
        _current = _pick(urls);
        if (onChanged) onChanged();
    }
}

// The object must outlive the task, as its members are used after the request. An empty result can
// mean no change, a failure or a list without pictures.
Task<std::vector<std::string>> WelcomeBackgroundSync::sync(std::function<bool()> isShown) {
    std::vector<std::string> urls;
    try {
        if (!_store) co_return std::vector<std::string>{};
        HttpRequest request;
        request.url = requestUrl(_since);
        request.connectTimeout = timeout;
        request.idleTimeout = timeout;
        request.maxResponseBytes = 1u << 20;
        auto sending = _http.send(std::move(request));
        const HttpOutcome outcome = co_await sending;
        if (!outcome.received() || outcome.reply->status != 200) co_return std::vector<std::string>{};
        // With exceptions turned off, malformed JSON gives a discarded value, which the object
        // check below rejects.
        const auto answer = nlohmann::json::parse(outcome.reply->body, nullptr, false);
        if (!answer.is_object()) co_return std::vector<std::string>{};
        if (const auto changed = answer.find("changed"); changed != answer.end() && *changed == false) {
            co_return std::vector<std::string>{};
        }
        if (const auto images = answer.find("images"); images != answer.end() && images->is_array()) {
            for (const auto& image : *images) {
                if (image.is_object()) {
                    const auto url = image.find("url");
                    if (url != image.end() && url->is_string()) urls.push_back(url->get<std::string>());
                }
            }
        }
        // An empty list is stored too, which clears the earlier addresses.
        _store->setStringList(urlsKey, urls);
        if (const auto updated = answer.find("updatedAt"); updated != answer.end() && updated->is_string()) {
            _store->setString(updatedAtKey, updated->get<std::string>());
        } else {
            // Without a stored timestamp the next init leaves _since empty and the request asks
            // without "since".
            _store->remove(updatedAtKey);
        }
    } catch (...) {
        co_return std::vector<std::string>{};
    }
    // A picture already shown from the store is not swapped for a newer one; it is only taken away
    // when the new list is empty. A new address is picked here only if init found none.
    if (isShown && isShown()) {
        if (!_shownFromCache) {
            _current = _pick(urls);
            if (onChanged) onChanged();
        } else if (urls.empty()) {
            _current.reset();
            if (onChanged) onChanged();
        }
    }
    co_return urls;
}

WelcomeImageCache::WelcomeImageCache(HttpClient& http, std::string folder) : _http(http), _folder(std::move(folder)) {}

std::string WelcomeImageCache::defaultFolder() {
    std::filesystem::path base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path is accepted; a relative or empty value falls back to the home folder.
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache";
    }
    return (base / "morvalen-timetable" / "welcome").string();
}

std::string WelcomeImageCache::pathFor(const std::string& url) const {
    // The hash gives a name of fixed length, free of the slashes and query characters an address
    // may hold.
    return _folder + "/" + md5Hex(url) + ".img";
}

Task<std::optional<std::string>> WelcomeImageCache::fetch(std::string url) {
    if (!WelcomeBackgroundSync::isFetchable(url)) {
        co_return std::nullopt;
    }
    const std::string target = pathFor(url);
    // An existing file is taken as complete, which holds because files are put in place by an
    // atomic write below. It is not downloaded again.
    if (fileExists(target)) {
        co_return target;
    }
    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = WelcomeBackgroundSync::maxImageBytes;
    auto sending = _http.send(std::move(request));
    const HttpOutcome outcome = co_await sending;
    if (!outcome.received() || outcome.reply->status != 200 || outcome.reply->body.empty() ||
        outcome.reply->body.size() > WelcomeBackgroundSync::maxImageBytes) {
        co_return std::nullopt;
    }
    try {
        std::filesystem::create_directories(_folder);
        writeFileAtomically(target, outcome.reply->body);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return target;
}

}  // namespace morvalen
