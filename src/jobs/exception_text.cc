/*
 * Rethrows the current exception to sort it by type; with none active, throw calls std::terminate.
 */
#include "jobs/exception_text.h"

#include <exception>

namespace sk {

std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(kInternalErrorText) + ": " + e.what();
  } catch (...) {
    return kInternalErrorText;
  }
}

}  // namespace sk
