# cmake -DBUNDLE=<pem file> -DOUT=<source file> -P embed_pem.cmake
# Writes the certificates of BUNDLE as the text behind sk::built_in_root_certificates().
file(STRINGS "${BUNDLE}" lines)
set(pem "")
set(inside FALSE)
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "-----BEGIN CERTIFICATE-----")
    set(inside TRUE)
    math(EXPR count "${count} + 1")
  endif()
  if(inside)
    string(APPEND pem "${line}\n")
  endif()
  if(line STREQUAL "-----END CERTIFICATE-----")
    set(inside FALSE)
  endif()
endforeach()
if(count EQUAL 0 OR inside)
  message(FATAL_ERROR "${BUNDLE} holds no complete PEM certificates")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated at build time from ${BUNDLE} (${count} certificates); do not edit.\n"
  "#include \"core/root_certificates.h\"\n\n"
  "namespace sk {\n\n"
  "std::string_view built_in_root_certificates() {\n"
  "  static constexpr char kPem[] = R\"PEM(${pem})PEM\";\n"
  "  return {kPem, sizeof(kPem) - 1};\n"
  "}\n\n"
  "}  // namespace sk\n")
file(RENAME "${OUT}.tmp" "${OUT}")
