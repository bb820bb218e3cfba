#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

class HttpClient;
class KeyValueStore;

// The welcome background's list of picture addresses, GTK-free: what the preferences keep, the
// back end's answer, and which address shows. Every failure is silent.
class WelcomeBackgroundSync {
public:
    static constexpr const char* urlsKey = "welcome_bg_urls";
    static constexpr const char* updatedAtKey = "welcome_bg_updated_at";
    static constexpr const char* path = "/app-config/welcome-background";
    static constexpr std::chrono::seconds timeout{5};
    // Pictures come from the network: at most this many bytes and this many pixels a side.
    static constexpr std::size_t maxImageBytes = 8u << 20;
    static constexpr int maxImageSide = 4096;

    // apiBase: the back end's base address (the endpoint is formed from it once).
    WelcomeBackgroundSync(std::shared_ptr<KeyValueStore> store, HttpClient& http, std::string apiBase);

    // Reads the stored list and, when it is not empty, picks one address at random.
    void init();
    const std::optional<std::string>& current() const noexcept { return _current; }
    // Asks the back end for a newer list, stores it and updates what is shown; isShown tells
    // whether the background is still on screen. Answers the addresses to pre-fetch.
    Task<std::vector<std::string>> sync(std::function<bool()> isShown);

    // Only http and https addresses are fetched.
    static bool isFetchable(const std::string& url);
    // The endpoint, with "since" when given and not empty.
    std::string requestUrl(const std::optional<std::string>& since) const;

    // Called when the shown address changes.
    std::function<void()> onChanged;

private:
    std::optional<std::string> _pick(const std::vector<std::string>& urls);

    std::shared_ptr<KeyValueStore> _store;
    HttpClient& _http;
    std::string _endpoint;
    std::mt19937 _random{std::random_device{}()};
    std::optional<std::string> _current;
    std::optional<std::string> _since;
    bool _shownFromCache = false;
};

// Downloads pictures into the user's cache folder, one file per address. Refuses addresses
// other than http(s) and answers longer than the cap; a failure leaves nothing behind.
class WelcomeImageCache {
public:
    WelcomeImageCache(HttpClient& http, std::string folder);

    // $XDG_CACHE_HOME (or ~/.cache) + "/morvalen-timetable/welcome".
    static std::string defaultFolder();
    std::string pathFor(const std::string& url) const;
    // The cached file's path once it is there (downloaded now when missing), or none.
    Task<std::optional<std::string>> fetch(std::string url);

private:
    HttpClient& _http;
    std::string _folder;
};

}  // namespace morvalen
