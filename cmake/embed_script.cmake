# cmake -DSCRIPT=<script file> -DOUT=<source file> -P embed_script.cmake
# Writes the text of SCRIPT as the text behind sk::bridge_script().
file(READ "${SCRIPT}" text)
if(text MATCHES "\\)JS\"")
  message(FATAL_ERROR "${SCRIPT} holds the raw string's end mark )JS\"")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated at build time from ${SCRIPT}; do not edit.\n"
  "#include \"shell/bridge_script.h\"\n\n"
  "namespace sk {\n\n"
  "const char* bridge_script() {\n"
  "  return R\"JS(${text})JS\";\n"
  "}\n\n"
  "}  // namespace sk\n")
file(RENAME "${OUT}.tmp" "${OUT}")
