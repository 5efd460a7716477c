#include "core/os_error.h"

#include <string.h>

namespace sk {

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace sk
