#include "secrets/wipe.h"

#include <string.h>

namespace sk {

void wipe_secret(std::string& text) {
  // The whole capacity, not only size(): a shortened or moved-from text keeps old bytes there.
  explicit_bzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace sk
