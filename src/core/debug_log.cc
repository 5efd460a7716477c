/*
 * Writes diagnostics through GLib's structured log. start_debug_log sets up the environment
 * variable that GLib's default writer consults, and debug_log_enabled asks that writer, so the
 * start has to come first.
 */
#include "core/debug_log.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/unicode.h"

namespace sk {

namespace {

// `text` with every control character replaced, as valid UTF-8.
std::string printable(std::string_view text) {
  std::string out = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this byte-wise replacement
    // cannot break one.
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

void start_debug_log() {
  g_log_writer_default_set_use_stderr(TRUE);
  const char* asked = std::getenv("STAGEKEEPER_DEBUG");
  if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
  const char* current = g_getenv("G_MESSAGES_DEBUG");
  std::string domains = kDebugLogDomain;
  // The variable is a list separated by spaces, so domains already asked for are kept: "foo"
  // becomes "foo stagekeeper".
  if (current != nullptr && *current != '\0') domains = std::string(current) + " " + domains;
  g_setenv("G_MESSAGES_DEBUG", domains.c_str(), TRUE);
}

bool debug_log_enabled() {
  return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, kDebugLogDomain);
}

void write_debug_log(std::string_view text, const CodePlace& where) {
  const std::string message = printable(text);
  const std::string line = std::to_string(where.line);
  // A length of -1 marks a NUL-terminated value. The fields only point to `message` and `line`,
  // which must live until the call below returns.
  const GLogField fields[] = {
      {"GLIB_DOMAIN", kDebugLogDomain, -1}, {"PRIORITY", "7", -1},  // syslog's debug level
      {"MESSAGE", message.c_str(), -1},     {"CODE_FILE", where.file, -1},
      {"CODE_LINE", line.c_str(), -1},      {"CODE_FUNC", where.function, -1},
  };
  g_log_structured_array(G_LOG_LEVEL_DEBUG, fields, G_N_ELEMENTS(fields));
}

}  // namespace sk
