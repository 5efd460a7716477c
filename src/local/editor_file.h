// Reading and writing the editor's files: whole UTF-8 texts, stored byte for byte (no
// byte-order mark added or removed, line endings as given). Any thread; blocks on the file
// system.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// Both find the file `rel` beneath the site folder `base` (site_root.h): a link on the way,
// or at the file's own name, that leads out of the folder fails with outside_site_error and
// nothing outside is read or written.

// The whole file `rel` as text. Fails with the system's text when it cannot be read (a
// folder included), with "Keine reguläre Datei" for a named pipe, socket or device (never
// waiting on one), and with "Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet
// werden" when its bytes are not UTF-8.
Result<std::string> read_text_file(const std::string& base, const std::string& rel);

// Stores `content` as the whole file `rel`, creating missing parent folders first (a
// failure there leaves the file untouched). The text goes to a hidden ".twpart" file of its
// own beside the target (".<name>.<random>.twpart", always created new), is flushed and
// renamed over it, so a failed write never leaves a cut-off file and two saves never share
// a temporary file; the file keeps its mode, and a link is written through to its target.
// Where that cannot work (the folder is not writable, or the file has further hard links)
// the file is rewritten in place, once room for the new text is reserved, so a full disk fails
// with the system's text and leaves the old content whole. A named pipe, socket or device is refused with "Keine
// reguläre Datei" and left as it is. Errors are otherwise the system's text.
Status write_text_file(const std::string& base, const std::string& rel, const std::string& content);

// What the editor knows of the file it read or last wrote, so a save can tell that something
// else wrote to it meanwhile: "{size}:{seconds}.{nanoseconds}" of the file `rel` (a link
// followed while it stays inside), or "" when there is no such file. Opaque to the page.
std::string editor_file_stamp(const std::string& base, const std::string& rel);

// The outcome of a save that expects the file to be as the editor last saw it.
struct CheckedWrite {
  bool written = false;  // false: the file's stamp was no longer `expected`; nothing written
  std::string stamp;     // written: the stamp of the new text
};

// write_text_file, but only while editor_file_stamp is still `expected`; the check runs
// right before the new text takes the old one's place (the rename, or the rewrite in place),
// so a change made while the text was being written is noticed too.
Result<CheckedWrite> write_text_file_if(const std::string& base, const std::string& rel,
                                        const std::string& content, const std::string& expected);

}  // namespace sk
