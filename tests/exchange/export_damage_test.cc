// Reading damaged or foreign export files: each refusal has its own text, and the checks run
// in a fixed order (format before version, version before the key, the key before the data).
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "exchange/export_crypto.h"
#include "exchange/export_envelope.h"
#include "exchange/import_file.h"

namespace sk {
namespace {

// Seals one valid export file with cheap key costs, damages a parsed copy in a chosen place and
// compares the text that opening it gives with the expected one. `cheap_file` builds the file,
// `with` edits and re-dumps it, and `answer` folds success and refusal into one string, so that a
// single table covers both. Rows that break two things at once pin the order of the checks. The
// last test opens an intact file and looks at the entries themselves.
constexpr const char* kPassword = "richtig!";
constexpr const char* kPayload =
    R"({"exportedAt":"x","sites":[{"site":{"name":"A"},"loginPasswords":{}}]})";

// A file with cheap costs (m 8, t 1) that seals `plaintext` with kPassword.
nlohmann::json cheap_file(const std::string& plaintext = kPayload) {
  // Fields not set here keep the defaults of ExportEnvelope. The salt and costs must be in place
  // before the key is derived, because the reader derives its key from these same fields of the
  // file.
  ExportEnvelope e;
  e.kdf.salt = base64_encode("saltsalt");
  e.kdf.m_cost = 8;
  e.kdf.t_cost = 1;
  // The raw 12 bytes go into the sealing, while the file carries their Base64 form.
  const std::string nonce = "nonce-twelve";
  e.nonce = base64_encode(nonce);
  e.data =
      base64_encode(*seal_export_payload(*derive_export_key(kPassword, e.kdf), nonce, plaintext));
  return nlohmann::json::parse(write_export_envelope(e));
}

// A refusal becomes its error text and success becomes "ok", so no expected error text may itself
// be "ok".
std::string answer(const std::string& text, const std::string& password = kPassword) {
  auto r = open_export_text(text, password);
  return r ? "ok" : r.error();
}

// Each call starts from a new file, so changes never add up between rows. The edit comes after
// sealing: the data still belongs to the old salt, costs and nonce.
std::string with(const std::function<void(nlohmann::json&)>& change) {
  nlohmann::json f = cheap_file();
  change(f);
  return f.dump(2);
}

TEST(ExportDamage, EachDamageHasItsText) {
  const std::string good = cheap_file().dump(2);
  std::string altered = cheap_file()["data"];
  auto bytes = *base64_decode(altered);
  // Flips the lowest bit of the fourth ciphertext byte. Length and Base64 stay valid, so only the
  // check of the GCM tag can notice it.
  bytes[3] ^= 1;
  const struct {
    std::string text;
    const char* expected;
    const char* why;
  } cases[] = {
      {good, "ok", "the file as written"},
      {with([](auto& f) {
         f["extra"] = {{"a", 1}};
         f["kdf"]["x"] = 1;
       }),
       "ok", "unknown keys"},
      {with([](auto& f) { f["version"] = 0; }), "ok", "version 0 reads like 1"},
      {"", kNotAnExportFile, "empty file"},
      {"\xEF\xBB\xBF" + good, kNotAnExportFile, "byte-order mark"},
      {good + " x", kNotAnExportFile, "text after the object"},
      {good.substr(0, good.size() - 1), kNotAnExportFile, "cut short"},
      {with([](auto& f) { f.erase("data"); }), kNotAnExportFile, "missing key"},
      {with([](auto& f) { f["version"] = "1"; }), kNotAnExportFile, "version as text"},
      {with([](auto& f) { f["version"] = 4294967296; }), kNotAnExportFile, "version beyond u32"},
      {with([](auto& f) { f["kdf"]["m_cost"] = -1; }), kNotAnExportFile, "negative cost"},
      {"{\"nonce\":\"\"," + good.substr(1), kNotAnExportFile, "key given twice"},
      {with([](auto& f) {
         // Version 2 alone would give the text for a newer version, so this answer shows that the
         // format was looked at first.
         f["format"] = "tw-other";
         f["version"] = 2;
       }),
       kNotAnExportFile, "format checked before version"},
      {with([](auto& f) { f["kdf"]["alg"] = "argon2i"; }), kNotAnExportFile, "other algorithm"},
      {with([](auto& f) {
         // A t_cost of 0 has its own text further down. Getting the version text instead proves
         // that the costs were not judged yet.
         f["version"] = 2;
         f["kdf"]["t_cost"] = 0;
       }),
       kExportFromNewerVersion, "version checked before the key"},
      {with([](auto& f) { f["kdf"]["salt"] = "c2FsdHNhbHQ"; }), kExportDamaged, "salt padding"},
      {with([](auto& f) { f["kdf"]["salt"] = base64_encode("1234567"); }), "salt is too short",
       "7-byte salt"},
      {with([](auto& f) { f["kdf"]["m_cost"] = 7; }),
       "Speicherkosten der Schlüsselableitung zu klein", "m 7"},
      {with([](auto& f) {
         // 15 would be enough for one lane, but two lanes need 8 * 2 = 16.
         f["kdf"]["m_cost"] = 15;
         f["kdf"]["p_cost"] = 2;
       }),
       "Speicherkosten der Schlüsselableitung zu klein", "m below 8 per lane"},
      {with([](auto& f) { f["kdf"]["t_cost"] = 0; }), "Zeitkosten der Schlüsselableitung zu klein",
       "t 0"},
      {with([](auto& f) { f["kdf"]["p_cost"] = 0; }),
       "Zu wenige Threads für die Schlüsselableitung", "p 0"},
      {with([](auto& f) {
         // The lanes need 8 * 16777216 = 134217728, which is below this m_cost, so the memory
         // minimum passes and the lane count is what fails. The m_cost is also far above the 1 GiB
         // limit, yet the thread text wins over kExportDamaged.
         f["kdf"]["m_cost"] = 4294967295u;
         f["kdf"]["p_cost"] = 16777216;
       }),
       "Zu viele Threads für die Schlüsselableitung", "p 2^24"},
      {with([](auto& f) { f["kdf"]["m_cost"] = 1048577; }), kExportDamaged, "m above 1 GiB"},
      {with([](auto& f) { f["kdf"]["t_cost"] = 17; }), kExportDamaged, "t above 16"},
      {with([](auto& f) {
         // 1024 is more than 8 * 17 = 136, so the memory minimum cannot answer first and the limit
         // of 16 lanes is what refuses the file.
         f["kdf"]["m_cost"] = 1024;
         f["kdf"]["p_cost"] = 17;
       }),
       kExportDamaged, "p above 16"},
      {with([](auto& f) { f["nonce"] = "bm9uY2Ut!"; }), kExportDamaged, "nonce not Base64"},
      {with([](auto& f) { f["data"] = "AAA"; }), kExportDamaged, "data not Base64"},
      {with([](auto& f) { f["nonce"] = base64_encode("sixteen-bytes!!!"); }), kExportDamaged,
       "16-byte nonce"},
      {with([&](auto& f) { f["data"] = base64_encode(bytes); }), kWrongPasswordOrDamaged,
       "one bit of the data changed"},
      {with([](auto& f) { f["data"] = base64_encode("short"); }), kWrongPasswordOrDamaged,
       "data shorter than the tag"},
      {cheap_file(R"({"sites":[]})").dump(), kExportDamaged, "payload without exportedAt"},
      {cheap_file(R"({"exportedAt":"x","sites":[{"site":{"port":70000},"loginPasswords":{}}]})")
           .dump(),
       kExportDamaged, "site with a port out of range"},
      {cheap_file(R"({"exportedAt":"x","sites":[{"site":{}}]})").dump(), kExportDamaged,
       "entry without loginPasswords"},
  };
  // EXPECT lets the remaining rows run after a failure, and `why` names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(answer(c.text), c.expected) << c.why;
}

TEST(ExportDamage, WrongPasswordIsToldApartFromDamage) {
  // The file is intact, but a wrong key fails the tag check just as changed data does, so both
  // share one text. It differs from kExportDamaged, which the table expects for faults found
  // before or after decryption.
  EXPECT_EQ(answer(cheap_file().dump(2), "falsch!!"), kWrongPasswordOrDamaged);
}

TEST(ExportDamage, EntriesKeepTheirSecretsAndAbsentPasswordsReadAsNull) {
  // The three entries have a null password, a real one and none at all. The third also puts
  // loginPasswords before site, so the order of the keys must not matter.
  auto payload = open_export_text(
      cheap_file(R"({"exportedAt":"x","sites":[{"site":{"id":"a"},"password":null,)"
                 R"("loginPasswords":{}},{"site":{"id":"b"},"password":"pw",)"
                 R"("loginPasswords":{"l":""}},{"loginPasswords":{},"site":{"id":"c"}}]})")
          .dump(),
      kPassword);
  ASSERT_TRUE(payload.ok()) << payload.error();
  ASSERT_EQ(payload->sites.size(), 3u);
  EXPECT_FALSE(payload->sites[0].password);
  EXPECT_EQ(payload->sites[1].password, "pw");
  ASSERT_EQ(payload->sites[1].login_passwords.size(), 1u);
  // An empty login password is a stored value and stays in the list; it is not treated as absent.
  EXPECT_EQ(payload->sites[1].login_passwords[0].second, "");
  EXPECT_FALSE(payload->sites[2].password);
}

}  // namespace
}  // namespace sk
