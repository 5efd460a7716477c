// Random version-4 UUIDs as lower-case hyphenated text (8-4-4-4-12 hex digits),
// drawn from the system's random source (core/random.h). Safe from any thread.
#pragma once

#include <string>

namespace sk {

std::string new_uuid_v4();

}  // namespace sk
