// The input rules of a new master password and the masked address.
#include "master/master_input.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(ValidateMasterInput, PasswordRuleComesFirstThenTheAddress) {
  struct Case {
    const char* password;
    const char* email;
    const char* error;  // null when accepted
  };
  const Case cases[] = {
      {"12345678", "a@b.de", nullptr},
      {"äääääääà", "a@b.de", nullptr},  // eight characters of two bytes each
      {"1234567", "a@b.de", kMasterTooShort},
      {"1234567", "kein-at", kMasterTooShort},
      {"😀😀😀😀😀😀😀", "a@b.de", kMasterTooShort},  // 28 bytes, 7 characters
      {" 123456 ", "a@b.de", nullptr},         // counted as entered, not trimmed
      {"12345678", " \t a@b.de\u00a0\u3000 ", nullptr},
      {"12345678", "A@@b.DE", nullptr},  // later "@" characters are allowed
      {"12345678", "", kInvalidEmail},
      {"12345678", "ab.de", kInvalidEmail},
      {"12345678", "@b.de", kInvalidEmail},
      {"12345678", "a@bde", kInvalidEmail},
      {"12345678", "a@.b.de", kInvalidEmail},
      {"12345678", "a@b.de.", kInvalidEmail},
      {"12345678", "a b@c.de", kInvalidEmail},
      {"12345678", "a@b.d\u2003e", kInvalidEmail},
      {"12345678", "a.b@c", kInvalidEmail},  // the "." must be after the "@"
  };
  for (const auto& c : cases) {
    Status st = validate_master_input(c.password, c.email);
    if (c.error == nullptr) {
      EXPECT_TRUE(st) << c.password << " / " << c.email << ": " << st.error();
    } else {
      ASSERT_FALSE(st) << c.password << " / " << c.email;
      EXPECT_EQ(st.error(), c.error) << c.password << " / " << c.email;
    }
  }
}

TEST(MaskEmail, ShowsTwoCharactersAndUpToSixBullets) {
  const std::pair<const char*, const char*> cases[] = {
      {"kein-at", ""},
      {"", ""},
      {"@b.de", "•@b.de"},
      {"a@b.de", "a•@b.de"},
      {"ab@b.de", "ab•@b.de"},
      {"abc@b.de", "ab•@b.de"},
      {"abcd@b.de", "ab••@b.de"},
      {"abcdefg@b.de", "ab•••••@b.de"},
      {"abcdefgh@b.de", "ab••••••@b.de"},
      {"abcdefghij@b.de", "ab••••••@b.de"},
      {"äöüß@x@y.de", "äö••@x@y.de"},  // characters, not bytes; the domain keeps its "@"
      {"😀b@c.de", "😀b•@c.de"},
  };
  for (const auto& [email, masked] : cases) EXPECT_EQ(mask_email(email), masked) << email;
}

}  // namespace
}  // namespace sk
