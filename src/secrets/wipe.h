// Wiping secrets from memory we own: the bytes are overwritten in a way the compiler may not
// drop, then the text is emptied. Safe from any thread on a text no other thread touches.
#pragma once

#include <string>

namespace sk {

// Overwrites every byte of `text`'s buffer (its whole capacity) with zeros and empties it.
void wipe_secret(std::string& text);

// Wipes `text` when it goes out of scope, whichever way the scope is left. `text` must outlive
// it. Neither copied nor moved.
class WipeOnReturn {
 public:
  explicit WipeOnReturn(std::string& text) : text_(text) {}
  ~WipeOnReturn() { wipe_secret(text_); }
  WipeOnReturn(const WipeOnReturn&) = delete;
  WipeOnReturn& operator=(const WipeOnReturn&) = delete;

 private:
  std::string& text_;
};

}  // namespace sk
