# Deployment settings of the back end the program signs in at. They end up in the build tree's
# generated/backend_settings.h, so src/ holds no host names.
set(MV_BACKEND_PROD_URL "" CACHE STRING
    "Base URL of the production back end (https://host/v1); empty uses the local stand-in")
set(MV_BUILD_NUMBER "1" CACHE STRING "Build number announced after the version (1.0.0+7)")
set(MV_BACKEND_DEV_URL "https://127.0.0.1:47810/dev/v1")
set(MV_DOWNLOAD_HOST_URL "" CACHE STRING
    "Origin of the download host (https://host) with /latest/version.json; empty uses the back end's origin")
set(MV_CRASH_REPORT_DSN "" CACHE STRING
    "DSN of the crash-reporting service (https://<32 hex key>@host/<project>); empty leaves the crash client off")
if(NOT MV_DOWNLOAD_HOST_URL STREQUAL "" AND NOT MV_DOWNLOAD_HOST_URL MATCHES "^https://[^/]+$")
  message(FATAL_ERROR "MV_DOWNLOAD_HOST_URL must be an https:// origin without a path (got ${MV_DOWNLOAD_HOST_URL})")
endif()
if(NOT MV_CRASH_REPORT_DSN STREQUAL "" AND NOT MV_CRASH_REPORT_DSN MATCHES "^https://[0-9a-f]+@[^/]+/[0-9]+$")
  message(FATAL_ERROR "MV_CRASH_REPORT_DSN must have the form https://<key>@host/<project>")
endif()

if(MV_BACKEND_PROD_URL STREQUAL "")
  set(_mv_trust_local_default ON)
else()
  set(_mv_trust_local_default OFF)
  if(NOT MV_BACKEND_PROD_URL MATCHES "^https://[^/]+/")
    message(FATAL_ERROR "MV_BACKEND_PROD_URL must be an https:// address with a path (got ${MV_BACKEND_PROD_URL})")
  endif()
endif()
option(MV_TRUST_LOCAL_BACKEND_CA
       "Let the back-end clients also trust the local stand-in's certificate authority (development only)"
       ${_mv_trust_local_default})
set(MV_LOCAL_BACKEND_CA_FILE "${CMAKE_BINARY_DIR}/backend-ca/ca.pem" CACHE FILEPATH
    "The local stand-in's CA certificate, read at run time when MV_TRUST_LOCAL_BACKEND_CA is on")
if(MV_TRUST_LOCAL_BACKEND_CA AND NOT MV_BACKEND_PROD_URL STREQUAL "")
  message(FATAL_ERROR "MV_TRUST_LOCAL_BACKEND_CA may not be used with a production back end (MV_BACKEND_PROD_URL)")
endif()

set(MV_BACKEND_TRUST_LOCAL_CA_VALUE 0)
if(MV_TRUST_LOCAL_BACKEND_CA)
  set(MV_BACKEND_TRUST_LOCAL_CA_VALUE 1)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/backend_settings.h.in ${PROJECT_BINARY_DIR}/generated/backend_settings.h @ONLY)

# The Google desktop OAuth client. Real values are given on the command line of a release build
# (-DGOOGLE_DESKTOP_CLIENT_ID=… -DGOOGLE_DESKTOP_CLIENT_SECRET=…) and never committed; while
# either still begins with FILL_IN, sign-in with Google says it is not configured.
set(GOOGLE_DESKTOP_CLIENT_ID "FILL_IN_GOOGLE_DESKTOP_CLIENT_ID" CACHE STRING "Google OAuth client id of the desktop program")
set(GOOGLE_DESKTOP_CLIENT_SECRET "FILL_IN_GOOGLE_DESKTOP_CLIENT_SECRET" CACHE STRING
    "Google OAuth client secret of the desktop program (sent only in the token request)")
mark_as_advanced(GOOGLE_DESKTOP_CLIENT_SECRET)
foreach(_mv_google_setting GOOGLE_DESKTOP_CLIENT_ID GOOGLE_DESKTOP_CLIENT_SECRET)
  if(NOT "${${_mv_google_setting}}" MATCHES "^[A-Za-z0-9._~-]*$")
    message(FATAL_ERROR "${_mv_google_setting} may hold only letters, digits and . _ ~ -")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/google_desktop_client.h.in ${PROJECT_BINARY_DIR}/generated/google_desktop_client.h @ONLY)
