/*
 * Reports supported locales and supplies message tables through the free functions isSupported and
 * lookupS, holding no state itself.
 */
#include "services/localization/s_delegate.h"

#include "services/localization/lookup_s.h"

namespace morvalen {

bool SDelegate::isSupported(const Locale& locale) const {
    return morvalen::isSupported(locale);
}

Task<S> SDelegate::load(Locale locale) const {
    co_return lookupS(locale);
}

bool SDelegate::shouldReload(const SDelegate& /*old*/) const {
    return false;
}

}  // namespace morvalen
