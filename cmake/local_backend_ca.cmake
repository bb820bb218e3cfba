# A certificate authority of this build tree and a server certificate for 127.0.0.1 and localhost signed
# by it, made at build time with the openssl command line and never committed. The stand-in back end
# serves with the certificate; development builds of the client trust the authority.
#
#   MV_LOCAL_BACKEND_CA_FILE       the authority's certificate (PEM)
#   MV_LOCAL_BACKEND_SERVER_CERT   the server certificate followed by the authority's (PEM chain)
#   MV_LOCAL_BACKEND_SERVER_KEY    the server's private key (PEM, owner-only)
#   MV_LOCAL_BACKEND_OTHER_CERT    a certificate for another name ("wrong-host.invalid") from the same
#   MV_LOCAL_BACKEND_OTHER_KEY     authority and its key, for tests of the client's host-name check
#   target mv_local_backend_ca     makes them; anything that reads them at build time depends on it
find_program(MV_OPENSSL openssl REQUIRED)

set(MV_LOCAL_BACKEND_CA_DIR ${CMAKE_BINARY_DIR}/backend-ca)
set(MV_LOCAL_BACKEND_CA_FILE ${MV_LOCAL_BACKEND_CA_DIR}/ca.pem)
set(MV_LOCAL_BACKEND_SERVER_CERT ${MV_LOCAL_BACKEND_CA_DIR}/server.pem)
set(MV_LOCAL_BACKEND_SERVER_KEY ${MV_LOCAL_BACKEND_CA_DIR}/server.key)
set(MV_LOCAL_BACKEND_OTHER_CERT ${MV_LOCAL_BACKEND_CA_DIR}/other-host.pem)
set(MV_LOCAL_BACKEND_OTHER_KEY ${MV_LOCAL_BACKEND_CA_DIR}/other-host.key)

# Made once at configure time as well, so that configure-time readers of the authority find it; the
# build makes the files again when they are missing.
if(NOT EXISTS ${MV_LOCAL_BACKEND_SERVER_KEY} OR NOT EXISTS ${MV_LOCAL_BACKEND_OTHER_KEY})
  execute_process(COMMAND ${CMAKE_COMMAND} -DOPENSSL=${MV_OPENSSL} -DOUT_DIR=${MV_LOCAL_BACKEND_CA_DIR}
                          -P ${CMAKE_CURRENT_LIST_DIR}/make_local_backend_ca.cmake
                  RESULT_VARIABLE mv_ca_result)
  if(NOT mv_ca_result EQUAL 0)
    message(FATAL_ERROR "Could not make the local back end's certificate authority")
  endif()
endif()

add_custom_command(
  OUTPUT ${MV_LOCAL_BACKEND_CA_FILE} ${MV_LOCAL_BACKEND_SERVER_CERT} ${MV_LOCAL_BACKEND_SERVER_KEY}
         ${MV_LOCAL_BACKEND_OTHER_CERT} ${MV_LOCAL_BACKEND_OTHER_KEY}
  COMMAND ${CMAKE_COMMAND} -DOPENSSL=${MV_OPENSSL} -DOUT_DIR=${MV_LOCAL_BACKEND_CA_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_local_backend_ca.cmake
  COMMENT "Making the local back end's certificate authority and server certificate"
  VERBATIM)
add_custom_target(mv_local_backend_ca ALL
  DEPENDS ${MV_LOCAL_BACKEND_CA_FILE} ${MV_LOCAL_BACKEND_SERVER_CERT} ${MV_LOCAL_BACKEND_SERVER_KEY}
          ${MV_LOCAL_BACKEND_OTHER_CERT} ${MV_LOCAL_BACKEND_OTHER_KEY})
