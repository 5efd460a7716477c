// Password hash strings: known Argon2 vectors, the parser's limits, and fresh hashes.
#include "master/secret_hash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "master/base64_unpadded.h"
#include "master/phc_string.h"

namespace sk {
namespace {

// "password" with the salt "somesalt" (c29tZXNhbHQ). The m=65536 strings are the reference
// implementation's published vectors.
constexpr const char* kSalt = "c29tZXNhbHQ";
// The hash of "password" with kSalt under v=19, m=19456, t=2, p=1. The parser tests reuse it as a
// well-formed 32-byte hash whose value does not matter to them.
constexpr const char* kDefaultCostHash = "PL01amPyeUuxG7H0vIr5X+qHkZvWnHmGBGXFYvh8z2E";

// `middle` has to bring its own leading "$" for each field. An empty one gives
// "$argon2id$salt$hash", with neither version nor parameters.
std::string with_defaults(const std::string& middle) {
  return "$argon2id" + middle + "$" + kSalt + "$" + kDefaultCostHash;
}

TEST(VerifySecret, KnownVectorsVerifyWithTheirOwnSettings) {
  struct Case {
    const char* why;
    std::string phc;
    const char* secret;
    bool verifies;
  };
  // Absent fields fall back one by one on v=19, m=19456, t=2 and p=1, which is why several
  // spellings below match the same hash. "$t=3" changes just one of them and so must fail. A false
  // result stands for a mismatch as well as for a string that cannot be parsed.
  const std::vector<Case> cases = {
      {"argon2i v=19",
       "$argon2i$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$wWKIMhR9lyDFvRz9YTZweHKfbftvj+qf+YFY4NeBbtA",
       "password", true},
      {"argon2i v=16",
       "$argon2i$v=16$m=65536,t=2,p=1$c29tZXNhbHQ$9sTbSlTio3Biev89thdrlKKiCaYsjjYVJxGAL3swxpQ",
       "password", true},
      {"no version field means 19, not 16",
       "$argon2i$m=65536,t=2,p=1$c29tZXNhbHQ$9sTbSlTio3Biev89thdrlKKiCaYsjjYVJxGAL3swxpQ",
       "password", false},
      {"argon2id v=19",
       "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc",
       "password", true},
      {"argon2id v=16",
       "$argon2id$v=16$m=65536,t=2,p=1$c29tZXNhbHQ$mA69JKTmZ/FjRvnUp4sXVyh4NhPgzG+xfC7IhLFkNd8",
       "password", true},
      {"another variant name",
       "$argon2d$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc",
       "password", false},
      {"wrong secret",
       "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc",
       "Password", false},
      {"the default costs", with_defaults("$v=19$m=19456,t=2,p=1"), "password", true},
      {"no version and no parameters", with_defaults(""), "password", true},
      {"only the version", with_defaults("$v=19"), "password", true},
      {"some parameters, in another order", with_defaults("$p=1,m=19456"), "password", true},
      {"other costs than the string's", with_defaults("$t=3"), "password", false},
      {"associated data takes part",
       "$argon2id$v=19$m=19456,t=2,p=1,keyid=AAECAw,data=Y29udGV4dA$c29tZXNhbHQ$rWKagOi1ME+"
       "gNAMLEwRgL8NEsgDzOW7z2hT4QYHtvL4",
       "password", true},
      {"without the data it was made with",
       "$argon2id$v=19$m=19456,t=2,p=1$c29tZXNhbHQ$rWKagOi1ME+gNAMLEwRgL8NEsgDzOW7z2hT4QYHtvL4",
       "password", false},
      {"not a hash string", "geheim", "geheim", false},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all cases share the one expectation below.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(verify_secret(c.secret, c.phc), c.verifies) << c.phc;
  }
}

TEST(ParsePhc, ReadsEveryField) {
  // Every value here differs from its default, so a field that was skipped and filled in from the
  // defaults would show.
  auto h = parse_phc("$argon2i$v=16$m=65536,t=3,p=4,keyid=AAECAw,data=Y29udGV4dA$" +
                     std::string(kSalt) + "$" + kDefaultCostHash);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->variant, Argon2Variant::I);
  EXPECT_EQ(h->version, 16u);
  EXPECT_EQ(h->m_cost, 65536u);
  EXPECT_EQ(h->t_cost, 3u);
  EXPECT_EQ(h->p_cost, 4u);
  EXPECT_EQ(h->keyid, (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::string(h->data.begin(), h->data.end()), "context");
  EXPECT_EQ(std::string(h->salt.begin(), h->salt.end()), "somesalt");
  // 43 characters carry 258 bits: 32 bytes and two spare bits, which must be zero.
  EXPECT_EQ(h->hash.size(), 32u);
}

// A refused string must fail in both functions: parse_phc gives no result, and verify_secret
// answers false instead of raising an error.
TEST(ParsePhc, RefusesMalformedStringsAndValuesOutOfRange) {
  const std::string salt = kSalt;
  const std::string hash = kDefaultCostHash;
  // The rest of each string stays valid, so that the named rule is what refuses it. For p =
  // 16777216, for example, m is raised to 4294967295, because the default m would already break m
  // >= 8 * p. The stray bits case ends in R instead of Q: 11 characters carry 66 bits, and R sets
  // the last of the two that belong to no byte.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no leading $", "argon2id$" + salt + "$" + hash},
      {"unknown algorithm", "$argon2$" + salt + "$" + hash},
      {"upper case algorithm", "$Argon2id$" + salt + "$" + hash},
      {"version 17", "$argon2id$v=17$" + salt + "$" + hash},
      {"version with a leading zero", "$argon2id$v=019$" + salt + "$" + hash},
      {"unknown parameter", "$argon2id$m=19456,x=1$" + salt + "$" + hash},
      {"parameter given twice", "$argon2id$m=19456,m=19456$" + salt + "$" + hash},
      {"empty parameter value", "$argon2id$m=$" + salt + "$" + hash},
      {"empty parameter", "$argon2id$m=19456,,t=2$" + salt + "$" + hash},
      {"negative cost", "$argon2id$t=-1$" + salt + "$" + hash},
      {"cost with a leading zero", "$argon2id$m=019456$" + salt + "$" + hash},
      {"cost beyond 32 bits", "$argon2id$m=4294967296$" + salt + "$" + hash},
      {"m below 8", "$argon2id$m=7$" + salt + "$" + hash},
      {"m below 8 times p", "$argon2id$m=15,p=2$" + salt + "$" + hash},
      {"t of 0", "$argon2id$t=0$" + salt + "$" + hash},
      {"p of 0", "$argon2id$p=0$" + salt + "$" + hash},
      {"p beyond 16777215", "$argon2id$m=4294967295,p=16777216$" + salt + "$" + hash},
      {"keyid of 9 bytes", "$argon2id$keyid=AAECAwQFBgcI$" + salt + "$" + hash},
      {"data of 33 bytes", "$argon2id$data=" + std::string(44, 'A') + "$" + salt + "$" + hash},
      {"salt of 7 bytes", "$argon2id$c29tZXNhbA$" + hash},
      {"padded salt", "$argon2id$c29tZXNhbHQ=$" + hash},
      {"salt not in the alphabet", "$argon2id$c29tZX-hbHQ$" + hash},
      {"salt with stray bits", "$argon2id$c29tZXNhbHR$" + hash},
      {"hash of 9 bytes", "$argon2id$" + salt + "$AAAAAAAAAAAA"},
      {"hash of 65 bytes", "$argon2id$" + salt + "$" + std::string(87, 'A')},
      {"no hash", "$argon2id$v=19$m=19456,t=2,p=1$" + salt},
      {"empty hash", "$argon2id$" + salt + "$"},
      {"a field too many", "$argon2id$" + salt + "$" + hash + "$" + hash},
  };
  for (const auto& [why, text] : cases) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(parse_phc(text)) << text;
    EXPECT_FALSE(verify_secret("password", text));
  }
  // The limits themselves are accepted.
  EXPECT_TRUE(parse_phc("$argon2id$m=16,p=2$" + salt + "$" + std::string(14, 'A')));
  // Upper limits: 11 characters are a keyid of 8 bytes, 86 characters a hash of 64. The line
  // before takes the lower ones: m = 8 * 2 = 16, and 14 characters for a hash of 10 bytes.
  EXPECT_TRUE(parse_phc("$argon2id$keyid=AAECAwQFBgc$" + salt + "$" + std::string(86, 'A')));
}

// The same secret is hashed twice: the strings must differ through their salts, yet both must
// verify, since each carries the salt it was made with.
TEST(HashSecret, GivesDefaultSettingsAndAFreshSaltEachTime) {
  auto first = hash_secret("Grüße 😀 geheim");
  auto second = hash_secret("Grüße 😀 geheim");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  // 22 characters are a salt of 16 bytes and 43 a hash of 32, both without padding.
  EXPECT_THAT(*first,
              ::testing::MatchesRegex(
                  R"(\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})"));
  // 9 for "$argon2id", 5 for the version, 16 for the parameters, 23 for the salt and 44 for the
  // hash, each with its "$".
  EXPECT_EQ(first->size(), 97u);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(verify_secret("Grüße 😀 geheim", *first));
  EXPECT_TRUE(verify_secret("Grüße 😀 geheim", *second));
  // The trailing blank counts: a secret is compared as given, without trimming.
  EXPECT_FALSE(verify_secret("Grüße 😀 geheim ", *first));
  EXPECT_FALSE(verify_secret("", *first));
}

// Every byte string must have exactly one accepted text, so decoding refuses anything that the
// encoder would not have written.
TEST(Base64Unpadded, RoundTripsAndRefusesNonCanonicalText) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xff\xfe\xfd\xfc", "//79/A"}};
  for (const auto& [bytes, text] : pairs) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base64_unpadded_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              text);
    auto back = base64_unpadded_decode(text);
    // Has to be fatal, as the next line dereferences the result. The empty text must also decode
    // successfully, to no bytes.
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
  }
  // "Z" holds 6 bits, too few for a byte. "Zh" and "Zm9" have the right length for one and two
  // bytes but leave nonzero bits over, and "_" belongs to the URL alphabet.
  for (const char* bad : {"Zg==", "Z", "Zh", "Zm9", "Zm9v\n", "Zm 9", "Zm_v"}) {
    EXPECT_FALSE(base64_unpadded_decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace sk
