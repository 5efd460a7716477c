// The export file: the fixed file from another tool decrypts to its payload and our writer
// gives it back byte for byte; our own exports decrypt with plain libargon2 and OpenSSL.
#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "core/base64.h"
#include "core/json_reader.h"
#include "exchange/export_envelope.h"
#include "exchange/export_file.h"
#include "exchange/export_payload.h"
#include "exchange/import_file.h"
#include "exchange_files.h"
#include "secrets/credential_store.h"
#include "sites/site_json.h"

namespace sk {
namespace {

// Decrypts an export file without any code of ours beyond the JSON parser: Argon2id from the
// reference library, AES-256-GCM from OpenSSL.
std::string decrypt_independently(const std::string& file, const std::string& password) {
  auto env = parse_json(file);
  // Failures come back as text in place of the payload, so the caller's comparison fails and
  // prints the reason.
  if (!env) return "parse: " + env.error();
  const auto& kdf = (*env)["kdf"];
  std::string salt = *base64_decode(kdf["salt"].get<std::string>());
  std::string nonce = *base64_decode((*env)["nonce"].get<std::string>());
  std::string data = *base64_decode((*env)["data"].get<std::string>());
  unsigned char key[32];
  // The costs are taken from the file and not from constants, so the file alone must carry what is
  // needed to derive the key. The 32 bytes of output are the key size of AES-256.
  if (argon2id_hash_raw(kdf["t_cost"].get<uint32_t>(), kdf["m_cost"].get<uint32_t>(),
                        kdf["p_cost"].get<uint32_t>(), password.data(), password.size(),
                        salt.data(), salt.size(), key, sizeof key) != ARGON2_OK)
    return "argon2 failed";
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The data ends with the 16-byte GCM tag, so 116 bytes of data hold 100 bytes of text. The data
  // must be at least as long as the tag.
  std::string plain(data.size() - 16, '\0');
  int n = 0, fin = 0;
  // No IV length is set, so OpenSSL takes its GCM default of 12 bytes, and the nonce has to be
  // that long.
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key,
                     reinterpret_cast<const unsigned char*>(nonce.data()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(plain.size()));
  // The tag must be set before the final call, which compares it. Until that call returns 1, the
  // decrypted bytes are unverified and must not be returned.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, data.data() + plain.size());
  int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &fin);
  EVP_CIPHER_CTX_free(ctx);
  return ok == 1 ? plain : "tag mismatch";
}

TEST(ExportFormat, FixedFileDecryptsToItsPayload) {
  auto payload = open_export_text(test::exchange_file("known.twsites"), test::kKnownPassword);
  ASSERT_TRUE(payload.ok()) << payload.error();
  // Writing the parsed payload again has to give the same bytes, so a field lost, reordered or
  // reformatted while reading shows up here.
  EXPECT_EQ(write_export_payload(*payload), test::exchange_file("known_payload.json"));
  // The time keeps its fraction and its offset and is not converted to UTC.
  EXPECT_EQ(payload->exported_at, "2026-12-21T18:00:00.250+01:00");
  ASSERT_EQ(payload->sites.size(), 1u);
  const ExportSite& shop = payload->sites[0];
  EXPECT_EQ(shop.site.name, "Shop");
  EXPECT_EQ(shop.site.port, 2121);
  EXPECT_EQ(shop.password, "ftp-geheim");
  ASSERT_EQ(shop.login_passwords.size(), 1u);
  EXPECT_EQ(shop.login_passwords[0].second, "admin-geheim");
}

TEST(ExportFormat, SealingTheKnownPayloadWithTheKnownSaltAndNonceGivesTheFixedFile) {
  auto payload = parse_export_payload(test::exchange_file("known_payload.json"));
  ASSERT_TRUE(payload.ok()) << payload.error();
  // Salt and nonce are passed in, which makes the output repeatable. Any change to the costs, the
  // key order or the indentation changes the file and fails the comparison.
  auto file = seal_export(*payload, test::kKnownPassword, test::known_salt(), test::known_nonce());
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(*file, test::exchange_file("known.twsites"));
}

TEST(ExportFormat, OurExportOfASiteListDecryptsIndependently) {
  auto store = make_memory_store();
  Site a;
  a.id = "s-1";
  a.name = "Alpha";
  // Both logins belong to the site, but only l-2 gets a stored password below. l-1 must then be
  // missing from loginPasswords, not listed as null or empty.
  a.logins = {Login{"l-1", "Panel", "", "", "", true}, Login{"l-2", "Mail", "", "", "", true}};
  Site b;
  b.id = "s-2";
  b.name = "Beta \"Zwei\"";
  // The site's own password is stored under the site id, a login's under site id, colon and login
  // id.
  ASSERT_TRUE(store_password(*store, "s-1", "ftp-pw").ok());
  ASSERT_TRUE(store_password(*store, "s-1:l-2", "mail-pw").ok());
  auto file = build_export_envelope({a, b}, "lang-genug", *store);
  ASSERT_TRUE(file.ok()) << file.error();

  const std::string plain = decrypt_independently(*file, "lang-genug");
  // The export time differs from run to run, so it is cut out: the prefix ends just inside the
  // opening quote, and `rest` starts at the closing quote of the time. If decryption failed,
  // `plain` holds the reason, and the prefix check prints it.
  const std::string prefix = R"({"exportedAt":")";
  ASSERT_EQ(plain.substr(0, prefix.size()), prefix) << plain;
  const size_t end = plain.find('"', prefix.size());
  const std::string rest = plain.substr(end);
  EXPECT_EQ(rest, "\",\"sites\":[{\"site\":" + json_text(a, write_site) +
                      ",\"password\":\"ftp-pw\",\"loginPasswords\":{\"l-2\":\"mail-pw\"}},"
                      "{\"site\":" +
                      json_text(b, write_site) + ",\"password\":null,\"loginPasswords\":{}}]}");
}

TEST(ExportFormat, EnvelopeIsIndentedWithKeysInOrder) {
  auto file = build_export_envelope({}, "12345678", *make_memory_store());
  ASSERT_TRUE(file.ok()) << file.error();
  auto env = parse_export_envelope(*file);
  ASSERT_TRUE(env.ok());
  // In padded Base64 a 16-byte salt takes 24 characters and a 12-byte nonce takes 16.
  EXPECT_EQ(env->kdf.salt.size(), 24u);
  EXPECT_EQ(env->nonce.size(), 16u);
  // Salt, nonce and data are new in each export, so they are taken from the parsed envelope.
  // Everything around them is fixed text, including the absence of a final line break.
  EXPECT_EQ(*file,
            "{\n  \"format\": \"tw-stagekeeper-export\",\n  \"version\": 1,\n"
            "  \"kdf\": {\n    \"alg\": \"argon2id\",\n    \"salt\": \"" +
                env->kdf.salt +
                "\",\n    \"m_cost\": 65536,\n    \"t_cost\": 3,\n    \"p_cost\": 1\n  },\n"
                "  \"nonce\": \"" +
                env->nonce + "\",\n  \"data\": \"" + env->data + "\"\n}");
  auto payload = open_export_text(*file, "12345678");
  ASSERT_TRUE(payload.ok()) << payload.error();
  EXPECT_TRUE(payload->sites.empty());
}

TEST(ExportFormat, TwoExportsOfTheSameSitesDiffer) {
  auto store = make_memory_store();
  // Sites, password and store are the same for both exports. Salt and nonce are compared
  // separately because the data could differ through the export time alone.
  auto first = parse_export_envelope(*build_export_envelope({Site{}}, "12345678", *store));
  auto second = parse_export_envelope(*build_export_envelope({Site{}}, "12345678", *store));
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->kdf.salt, second->kdf.salt);
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->data, second->data);
}

TEST(ExportFormat, PasswordNeedsEightCharactersNotBytes) {
  auto store = make_memory_store();
  // Each umlaut takes two bytes in UTF-8. The seven below are 14 bytes long, so a count of bytes
  // would wrongly accept them.
  EXPECT_TRUE(build_export_envelope({}, "äöüäöüäö", *store).ok());  // 8 characters, 16 bytes
  auto seven = build_export_envelope({}, "äöüäöüä", *store);
  ASSERT_FALSE(seven.ok());
  EXPECT_EQ(seven.error(), "Das Export-Passwort muss mindestens 8 Zeichen lang sein");
}

TEST(ExportFormat, ExportTimeHasANumericOffsetAndTheShortestExactFraction) {
  // The offset moves the clock time as well as the suffix: -5 * 3600 - 1800 is -5:30, which turns
  // 17:00 into 11:30. The fraction has 0, 3, 6 or 9 digits, whichever is the shortest that loses
  // nothing: 120000 ns gives .000120, and 7 ns needs all nine.
  const int64_t t = 1797872400;  // 2026-12-21T17:00:00Z
  const struct {
    uint32_t nanos;
    int32_t offset;
    const char* text;
  } cases[] = {
      {0, 0, "2026-12-21T17:00:00+00:00"},
      {250000000, 3600, "2026-12-21T18:00:00.250+01:00"},
      {120000, -5 * 3600 - 1800, "2026-12-21T11:30:00.000120-05:30"},
      {7, 0, "2026-12-21T17:00:00.000000007+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_export_time(t, c.nanos, c.offset), c.text);
}

}  // namespace
}  // namespace sk
