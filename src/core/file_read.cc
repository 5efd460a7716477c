/*
 * Collects read() results until one returns 0, the end of the input, and for text files adds the
 * path to errors and a UTF-8 check.
 */
#include "core/file_read.h"

#include <unistd.h>

#include "core/file_write.h"
#include "core/os_error.h"
#include "core/unicode.h"

namespace sk {

Result<std::string> read_to_end(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) return last_os_error();
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

Result<std::string> read_utf8_file(const std::string& path) {
  auto text = read_file(path);
  // The text from read_file does not name the file, so the path is put in front here.
  if (!text) return fail(path + ": " + text.error());
  if (!is_valid_utf8(*text)) return fail(path + ": stream did not contain valid UTF-8");
  return text;
}

}  // namespace sk
