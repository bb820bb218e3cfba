/*
 * Holds the current interface language and passes each change on to the process-wide texts, the
 * preference store and the listeners. initialize picks the first language, setLocale changes it
 * later; both keep only the language, without script or region.
 */
#include "services/localization/localization_service.h"

#include "services/localization/app_strings.h"
#include "services/localization/system_locale.h"

namespace morvalen {

LocalizationService::LocalizationService(KeyValueStore& preferences, SystemLocaleSource systemLocale)
    : _preferences(preferences),
      _systemLocale(systemLocale ? std::move(systemLocale) : SystemLocaleSource(&morvalen::systemLocale)) {}

// Only the table's side is canonicalised, so code must already be canonical: "EN" is not found.
bool LocalizationService::isSupportedCode(std::string_view code) {
    for (std::string_view supported : supportedLanguages) {
        if (code == canonicalLanguageCode(supported)) {
            return true;
        }
    }
    return false;
}

bool LocalizationService::isSupported(const Locale& locale) {
    return isSupportedCode(locale.language());
}

Locale LocalizationService::bestSystemLocale() const {
    const std::optional<Locale> system = _systemLocale();
    if (system && isSupported(*system)) {
        // A system locale "pt_BR" becomes plain "pt".
        return Locale(system->language());
    }
    return Locale("en");
}

Task<void> LocalizationService::initialize() {
    if (_isInitialized) {
        co_return;
    }
    // Taken as stored: a stored deprecated code is not one of ours and falls through.
    const std::optional<std::string> stored = _preferences.getString(localeKey);
    _currentLocale = stored && isSupportedCode(*stored) ? Locale(*stored) : bestSystemLocale();
    // Set after the store was read, so initialize can run again if that read threw.
    _isInitialized = true;
    updateAppStrings(_currentLocale);
    notifyListeners();
}

Task<void> LocalizationService::setLocale(Locale locale) {
    // Compares languages only: "pt_BR" while "pt" is current changes nothing.
    if (!isSupported(locale) || locale.language() == _currentLocale.language()) {
        co_return;
    }
    _currentLocale = Locale(locale.language());
    updateAppStrings(_currentLocale);
    _preferences.setString(localeKey, _currentLocale.language());
    notifyListeners();
}

}  // namespace morvalen
