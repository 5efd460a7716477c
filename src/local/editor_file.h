// Reading and writing the editor's files: whole UTF-8 texts, stored byte for byte (no
// byte-order mark added or removed, line endings as given). Any thread; blocks on the file
// system.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// The whole file at `path` as text. Fails with the system's text when it cannot be read (a
// folder included), with "Keine reguläre Datei" for a named pipe, socket or device (never
// waiting on one), and with "Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet
// werden" when its bytes are not UTF-8.
Result<std::string> read_text_file(const std::string& path);

// Stores `content` as the whole file at `path`, creating missing parent folders first (a
// failure there leaves the file untouched). The text goes to a hidden ".twpart" file of its
// own beside the target (".<name>.<random>.twpart", always created new), is flushed and
// renamed over it, so a failed write never leaves a cut-off file and two saves never share
// a temporary file; the file keeps its mode, and a link is written through to its target.
// Where that cannot work (the folder is not writable, or the file has further hard links)
// the file is rewritten in place, once room for the new text is reserved, so a full disk fails
// with the system's text and leaves the old content whole. A named pipe, socket or device is refused with "Keine
// reguläre Datei" and left as it is. Errors are otherwise the system's text.
Status write_text_file(const std::string& path, const std::string& content);

}  // namespace sk
