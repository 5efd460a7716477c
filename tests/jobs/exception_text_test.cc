// exception_text: what a job's error list shows for an exception that escaped its work.
#include "jobs/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace sk {
namespace {

std::string text_of(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return exception_text();
  }
  return "nothing thrown";
}

TEST(ExceptionText, NamesTheCauseWhenItHasOne) {
  EXPECT_EQ(text_of([] { throw std::runtime_error("disk gone"); }), "Interner Fehler: disk gone");
  EXPECT_EQ(text_of([] { throw std::bad_alloc(); }), "Interner Fehler: std::bad_alloc");
  EXPECT_EQ(text_of([] { throw 42; }), "Interner Fehler");
}

}  // namespace
}  // namespace sk
