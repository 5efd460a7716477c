// The rules for a new master password and its e-mail address, and the masked form of the
// address shown while the master password is locked. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

inline constexpr const char* kMasterTooShort =
    "Das Master-Passwort muss mindestens 8 Zeichen lang sein";
inline constexpr const char* kInvalidEmail = "Ungültige E-Mail-Adresse";

// The password (exactly as entered) needs at least 8 characters (Unicode scalar values); the
// address, trimmed of white space, needs an "@" with a non-empty part before it and a part
// after it that holds a "." and does not begin with one, must not end with "." and must hold
// no white space. The first rule broken names the failure: kMasterTooShort, then
// kInvalidEmail.
Status validate_master_input(std::string_view password, std::string_view email);

// The first two characters of the part before the first "@", one to six bullets (U+2022) and
// "@" with the rest unchanged: one bullet for a local part of up to two characters, else one
// for each character past the second, at most six. The empty text when there is no "@".
std::string mask_email(std::string_view email);

}  // namespace sk
