# Run by local_backend_ca.cmake at build time: cmake -DOPENSSL=... -DOUT_DIR=... -P this file.
# Keys are made owner-only; the authority's key stays in the build tree only.
file(MAKE_DIRECTORY ${OUT_DIR})
file(CHMOD ${OUT_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(mv_openssl)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${OUT_DIR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGV0} failed: ${error}")
  endif()
endfunction()

function(mv_server_certificate name key subject_alt_names)
  file(WRITE ${OUT_DIR}/${name}.ext
       "basicConstraints=critical,CA:FALSE\n"
       "keyUsage=critical,digitalSignature,keyEncipherment\n"
       "extendedKeyUsage=serverAuth\n"
       "subjectAltName=${subject_alt_names}\n")
  mv_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${key}.tmp)
  mv_openssl(req -new -key ${key}.tmp -subj "/CN=${name}" -out ${name}.csr)
  mv_openssl(x509 -req -in ${name}.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -sha256
             -extfile ${name}.ext -out ${name}.crt)
  file(READ ${OUT_DIR}/${name}.crt leaf)
  file(READ ${OUT_DIR}/ca.pem authority)
  file(WRITE ${OUT_DIR}/${name}.pem.tmp "${leaf}${authority}")
  file(CHMOD ${OUT_DIR}/${key}.tmp PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME ${OUT_DIR}/${key}.tmp ${OUT_DIR}/${key})
  file(RENAME ${OUT_DIR}/${name}.pem.tmp ${OUT_DIR}/${name}.pem)
  file(REMOVE ${OUT_DIR}/${name}.csr ${OUT_DIR}/${name}.crt ${OUT_DIR}/${name}.ext)
endfunction()

if(NOT EXISTS ${OUT_DIR}/ca.pem OR NOT EXISTS ${OUT_DIR}/ca.key)
  mv_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key)
  file(CHMOD ${OUT_DIR}/ca.key PERMISSIONS OWNER_READ OWNER_WRITE)
  mv_openssl(req -x509 -new -key ca.key -sha256 -days 3650 -subj "/CN=Morvalen Timetable local back end CA"
             -addext "basicConstraints=critical,CA:TRUE,pathlen:0"
             -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem)
  file(REMOVE ${OUT_DIR}/server.pem ${OUT_DIR}/other-host.pem)
endif()
if(NOT EXISTS ${OUT_DIR}/server.pem OR NOT EXISTS ${OUT_DIR}/server.key)
  mv_server_certificate(server server.key "IP:127.0.0.1,DNS:localhost")
endif()
if(NOT EXISTS ${OUT_DIR}/other-host.pem OR NOT EXISTS ${OUT_DIR}/other-host.key)
  mv_server_certificate(other-host other-host.key "DNS:wrong-host.invalid")
endif()
