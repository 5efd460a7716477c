# The public root certificates the HTTPS client trusts, built into sk_core: Debian's bundle
# (package ca-certificates) is copied into a generated source file at build time, so the
# running application never consults the machine's certificate store.
set(STAGEKEEPER_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM bundle of public root certificates built into the application")
set(root_certificates_cc ${CMAKE_BINARY_DIR}/generated/root_certificates.cc)
add_custom_command(
  OUTPUT ${root_certificates_cc}
  COMMAND ${CMAKE_COMMAND} -DBUNDLE=${STAGEKEEPER_CA_BUNDLE} -DOUT=${root_certificates_cc}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_pem.cmake
  DEPENDS ${STAGEKEEPER_CA_BUNDLE} ${CMAKE_SOURCE_DIR}/cmake/embed_pem.cmake
  COMMENT "Embedding the root certificates of ${STAGEKEEPER_CA_BUNDLE}"
  VERBATIM)
target_sources(sk_core PRIVATE ${root_certificates_cc})
target_link_libraries(sk_core PUBLIC CURL::libcurl)
