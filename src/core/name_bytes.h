// Names as the command interface carries them. Inside the back end a file's name, and a path
// of names joined by "/", is the bytes the server or the disk gave, whatever their encoding.
// JSON text must be Unicode, so at the border each byte that is not part of well-formed UTF-8
// travels as one private-use character: byte 0xNN (0x80..0xFF) as U+EF00+NN, that is
// U+EF80..U+EFFF. A name that holds one of these characters as UTF-8 has its bytes escaped
// too, so every byte string has exactly one form and every form exactly one byte string.
// The escapes only ever stand for bytes 0x80..0xFF: no form produces "/", "." or NUL.
// Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sk {

// The form of `bytes` in JSON: valid UTF-8, unchanged when `bytes` is UTF-8 without
// U+EF80..U+EFFF.
std::string name_to_json(std::string_view bytes);

// The bytes of a form that name_to_json gives; none when `text` is not such a form (not
// UTF-8, or escapes that spell well-formed UTF-8, which has a form of its own).
std::optional<std::string> name_from_json(std::string_view text);

// `bytes` for reading: valid UTF-8 unchanged, each byte outside well-formed UTF-8 read as
// Windows-1252 (the five bytes it leaves undefined as U+0081, U+008D, ... as browsers do).
// For texts that are only shown, such as messages naming a file.
std::string readable_text(std::string_view bytes);

}  // namespace sk
