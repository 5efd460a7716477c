// The remote URL as the page may show it: a password in the URL's user part is hidden.
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace sk {

// "https://user:secret@host/x" becomes "https://user:***@host/x". Only URLs of the form
// "scheme://" are changed, and only when their user part holds a ":"; all else is returned
// as it is.
std::string hide_url_password(std::string_view url);

}  // namespace sk
