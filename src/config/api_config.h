#pragma once

#include <map>
#include <optional>
#include <string>

namespace morvalen {

// The back end's base URLs: a "dev" entry (the local stand-in) and a "prod" entry, which is
// missing in builds without a production address.
const std::map<std::string, std::string>& apiConfig();

// Read by builds without a "prod" entry: a loopback https base URL that takes the place of "dev".
inline constexpr const char* localBackendVariable = "MORVALEN_LOCAL_BACKEND_URL";

// The base URL every back-end request is appended to: the "prod" entry, else the local stand-in
// ("dev", or the loopback address in MORVALEN_LOCAL_BACKEND_URL). Computed once.
std::string apiBaseUrl();
// Where solver results go; the same back end.
std::string solverAdminBaseUrl();

// The host part of an http(s) URL ("https://[::1]:8443/v1" gives "::1"); none when there is none.
std::optional<std::string> hostOfUrl(const std::string& url);

// Tests point the client at their own server; an empty value restores the configured URL.
void setApiBaseUrlForTesting(const std::string& url);

}  // namespace morvalen
