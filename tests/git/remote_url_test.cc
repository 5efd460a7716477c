#include "git/remote_url.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(HideUrlPassword, OnlyThePasswordOfAUrlUserPartIsHidden) {
  struct {
    const char* why;
    const char* in;
    const char* out;
  } cases[] = {
      {"user and password", "https://user:secret@host/repo.git", "https://user:***@host/repo.git"},
      {"password holding an @", "https://u:p@ss@host:8443/r", "https://u:***@host:8443/r"},
      {"empty password", "https://u:@host/r", "https://u:***@host/r"},
      {"user alone has no password", "https://user@host/repo.git", "https://user@host/repo.git"},
      {"no user part", "https://host/repo.git", "https://host/repo.git"},
      {"an @ in the path is not a user part", "https://host/a:b@c", "https://host/a:b@c"},
      {"an @ in the query is not a user part", "https://host?x=a:b@c", "https://host?x=a:b@c"},
      {"ssh URL with password", "ssh://git:pw@example.org/x", "ssh://git:***@example.org/x"},
      {"scp form has no password", "git@example.org:repo.git", "git@example.org:repo.git"},
      {"local path", "/srv/git/site.git", "/srv/git/site.git"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hide_url_password(c.in), c.out) << c.why;
}

}  // namespace
}  // namespace sk
