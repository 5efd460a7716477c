// The public root certificates built into the application (PEM text), taken from the
// distribution's certificate bundle when the application is built. The HTTPS client trusts
// these and nothing of the machine it runs on. Constant; any thread.
#pragma once

#include <string_view>

namespace sk {

std::string_view built_in_root_certificates();

}  // namespace sk
