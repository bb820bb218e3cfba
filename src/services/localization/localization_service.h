#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "interfaces/key_value_store.h"
#include "interfaces/task.h"
#include "services/localization/locale.h"
#include "utils/change_notifier.h"

namespace morvalen {

// Chooses the interface language: the user's stored choice, else the system's language when it
// is one of the eight, else English; switches on request and remembers the choice. Keeps the
// process-wide texts (appStrings) in step. Notifies after initialize and after each effective
// setLocale.
class LocalizationService : public ChangeNotifier {
public:
    static constexpr const char* localeKey = "app_locale";
    // The order of the profile screen's language list.
    static constexpr std::array<std::string_view, 8> supportedLanguages{"en", "es", "ca", "fr", "de", "it", "et", "pt"};

    using SystemLocaleSource = std::function<std::optional<Locale>()>;

    // preferences must outlive the service; systemLocale defaults to the environment's.
    explicit LocalizationService(KeyValueStore& preferences, SystemLocaleSource systemLocale = {});

    // Once; a second call does nothing. A store failure propagates.
    Task<void> initialize();
    // Switches to locale's language when it is supported and not the current one: the texts at
    // once, then the stored choice, then the listeners. A store failure ends it with that error
    // after the switch, without notifying.
    Task<void> setLocale(Locale locale);

    const Locale& currentLocale() const noexcept { return _currentLocale; }
    bool isInitialized() const noexcept { return _isInitialized; }

    static bool isSupportedCode(std::string_view code);
    static bool isSupported(const Locale& locale);
    Locale bestSystemLocale() const;

private:
    KeyValueStore& _preferences;
    SystemLocaleSource _systemLocale;
    Locale _currentLocale{"en"};
    bool _isInitialized = false;
};

}  // namespace morvalen
