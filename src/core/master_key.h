// The credential key of the master record, "__master__". Kept in core so that the credential
// store, which holds the record, and the site checks, which keep every site and login id off
// it, name the same key.
#pragma once

namespace sk {

inline constexpr const char* kMasterKey = "__master__";

}  // namespace sk
