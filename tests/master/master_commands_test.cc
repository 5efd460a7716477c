// The master-password commands through the real dispatcher, with an in-memory store and a
// clock the test moves.
#include "app/master_commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/json_reader.h"
#include "fake_time.h"
#include "fixtures/command_harness.h"
#include "master/master_record.h"
#include "master/secret_hash.h"
#include "secrets/memory_store.h"

namespace sk {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Runs the master-password commands by name with JSON arguments and compares the JSON or error
// text they answer. The fixture ties three things together: a store whose failures the test
// switches on through `control`, a clock that moves when the test advances it, and the harness
// whose state the commands work on. A test therefore checks a command twice, by its answer and by
// what it left behind: the raw entry under kMasterKey and the end of the unlock window. Commands
// build on each other within a test, so a set-up usually comes first and a lock follows where a
// later check must show whether the window was opened again.
constexpr const char* kLocked = "Master-Passwort erforderlich";

// The order of the members matters: `control` must exist before `h`, whose store is built from it,
// and `time` outlives `h`, since members are destroyed in reverse order.
class MasterCommands : public ::testing::Test {
 protected:
  MasterCommands()
      : control(std::make_shared<MemoryStoreControl>()), h(make_memory_store(control)) {
    // Set before any command runs, so that window ends are computed from the test's clock and can
    // be compared exactly.
    h.state().master->now = time.clock();
  }

  std::string ok(const std::string& command, const std::string& args) {
    return h.ok(command, args);
  }
  std::string err(const std::string& command, const std::string& args) {
    return h.err(command, args);
  }
  std::string status() { return ok("master_status", "{}"); }
  // The raw text under the master key. It does not look at the lookup's kind, so tests for a
  // missing entry read the store themselves.
  std::string entry() { return h.state().secrets->read(kMasterKey).secret; }
  // For entries that read as a record; damaged text has no value to take.
  Stored record() { return read_stored(entry()).value(); }
  // Tells whether an end is set, not whether the clock has passed it; for a window that ran out,
  // ask status().
  bool window_open() { return h.state().master->unlocked_until.has_value(); }
  // Both arguments are pasted into the JSON text unescaped, so a caller writes JSON escapes
  // itself. A failed ASSERT here leaves just this helper, and the test goes on.
  void set_up(const char* password = "richtig-1", const char* email = "anna.muster@example.org") {
    ASSERT_EQ(ok("master_setup",
                 std::string("{\"password\":\"") + password + "\",\"email\":\"" + email + "\"}"),
              "null");
  }
  // Writes past the commands, to plant site passwords or a damaged master record.
  void store(const std::string& key, const std::string& secret) {
    ASSERT_TRUE(h.state().secrets->write(key, secret));
  }

  test::FakeTime time;
  std::shared_ptr<MemoryStoreControl> control;
  test::CommandHarness h;
};

TEST_F(MasterCommands, FirstStartIsUnconfiguredAndLocked) {
  EXPECT_EQ(status(), R"({"configured":false,"unlocked":false,"email":""})");
  EXPECT_EQ(ok("master_lock", "{}"), "null");
  // Taken after the status and lock calls, so the comparison below covers the two reveal commands
  // alone.
  const int calls = control->calls;
  EXPECT_EQ(err("ftp_password", R"({"siteId":"s1"})"), kLocked);
  EXPECT_EQ(err("login_password", R"({"siteId":"s1","loginId":"l1"})"), kLocked);
  EXPECT_EQ(control->calls, calls);  // the store was not asked
  EXPECT_EQ(err("master_unlock", R"({"password":"richtig-1"})"),
            "Kein Master-Passwort eingerichtet");
  EXPECT_EQ(err("master_change", R"({"current":"richtig-1","password":"neu-neu-neu"})"),
            "Kein Master-Passwort eingerichtet");
}

TEST_F(MasterCommands, SetupStoresTheRecordAndOpensTheWindowForTenMinutes) {
  // The doubled backslash leaves a JSON escape, so the command receives a real tab; it and the
  // spaces must be gone from the stored address, while its capitals stay.
  set_up("richtig-1", " \\tAnna.Muster@example.org  ");
  Stored r = record();
  EXPECT_EQ(entry(),
            R"({"hash":")" + r.hash + R"(","email":"Anna.Muster@example.org","reset":null})");
  // rfind with position 0 matches at the start or not at all, so this pins the algorithm and the
  // cost parameters as a prefix.
  EXPECT_EQ(r.hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u);
  EXPECT_TRUE(verify_secret("richtig-1", r.hash));
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":true,"email":"Anna.Muster@example.org"})");

  // The window lasts 600 seconds with an exclusive end: at 599 it is open, one second later it is
  // closed.
  time.advance(seconds(599));
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":true,"email":"Anna.Muster@example.org"})");
  time.advance(seconds(1));
  // Once locked, the address is masked: of the 11 characters before the "@", two are shown and the
  // other nine become six bullets, the upper limit.
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":false,"email":"An••••••@example.org"})");
  EXPECT_EQ(err("ftp_password", R"({"siteId":"s1"})"), kLocked);
}

TEST_F(MasterCommands, SetupRefusalsChangeNothing) {
  // Both values are bad here, and the password's error wins; seven characters are one too few.
  EXPECT_EQ(err("master_setup", R"({"password":"1234567","email":"kein-at"})"),
            "Das Master-Passwort muss mindestens 8 Zeichen lang sein");
  EXPECT_EQ(err("master_setup", R"({"password":"12345678","email":"a@b"})"),
            "Ungültige E-Mail-Adresse");
  EXPECT_EQ(h.state().secrets->read(kMasterKey).kind, SecretLookup::Kind::Missing);
  EXPECT_FALSE(window_open());

  // The input is valid now, so the refusal comes from the store. The window must stay closed, or a
  // password that was never saved would count as unlocked.
  control->fail_writes = true;
  EXPECT_EQ(
      err("master_setup", R"({"password":"12345678","email":"a@b.de"})"),
      "Passwort speichern fehlgeschlagen: " + store_failure_text(kMemoryStoreWriteFailureDetail));
  EXPECT_FALSE(window_open());
  control->fail_writes = false;

  set_up();
  const std::string before = entry();
  // Locked first, so that a refused set-up that opened the window would show at the end.
  ASSERT_EQ(ok("master_lock", "{}"), "null");
  // The second arguments break both input rules, yet the answer is the same: an existing record is
  // noticed before the input is judged.
  for (const char* args :
       {R"({"password":"anderes-1","email":"b@c.de"})", R"({"password":"kurz","email":"x"})"}) {
    EXPECT_EQ(err("master_setup", args), "Das Master-Passwort ist bereits eingerichtet");
  }
  EXPECT_EQ(entry(), before);
  EXPECT_FALSE(window_open());
}

TEST_F(MasterCommands, SetupReplacesAnEntryThatDoesNotRead) {
  // Text that is no record counts as not configured; otherwise neither set-up nor unlock could get
  // past a damaged entry.
  store(kMasterKey, "kein JSON");
  EXPECT_EQ(status(), R"({"configured":false,"unlocked":false,"email":""})");
  set_up();
  EXPECT_EQ(record().email, "anna.muster@example.org");
}

TEST_F(MasterCommands, UnlockTakesThePasswordExactlyAsEntered) {
  set_up();
  ASSERT_EQ(ok("master_lock", "{}"), "null");
  EXPECT_FALSE(window_open());
  // The trailing space makes it a different password, as nothing is trimmed.
  EXPECT_EQ(err("master_unlock", R"({"password":"richtig-1 "})"), "Falsches Master-Passwort");
  EXPECT_FALSE(window_open());
  EXPECT_EQ(ok("master_unlock", R"({"password":"richtig-1"})"), "null");
  EXPECT_EQ(h.state().master->unlocked_until, time.now() + seconds(600));

  // A wrong password while open leaves the window as it was.
  time.advance(minutes(2));
  // Two minutes have passed, so a window renewed by mistake would end 120 seconds later than this
  // and be noticed.
  const auto end = h.state().master->unlocked_until;
  EXPECT_EQ(err("master_unlock", R"({"password":"falsch-falsch"})"), "Falsches Master-Passwort");
  EXPECT_EQ(h.state().master->unlocked_until, end);
}

TEST_F(MasterCommands, RevealsStoredPasswordsWhileUnlockedAndSlidesTheWindow) {
  set_up();
  // The quote comes back escaped in the JSON answer, the umlaut as plain UTF-8.
  store("s1", "ftp-geheim \"ä\"");
  // The key of a login is site id, ":" and login id: "s1" and "l:1" give "s1:l:1".
  store("s1:l:1", "backend");
  // One minute of the window is left, so the reveal below has to move the end by nine minutes to
  // pass.
  time.advance(minutes(9));
  EXPECT_EQ(ok("ftp_password", R"({"siteId":"s1"})"), R"("ftp-geheim \"ä\"")");
  EXPECT_EQ(h.state().master->unlocked_until, time.now() + seconds(600));
  // The login key is joined as it is, ":" in the login id included.
  EXPECT_EQ(ok("login_password", R"({"siteId":"s1","loginId":"l:1"})"), R"("backend")");

  time.advance(minutes(9));  // 18 minutes after the unlock, 9 after the last reveal
  EXPECT_EQ(err("ftp_password", R"({"siteId":"keine-site"})"), "Kein Passwort gespeichert");
  // A reveal that finds no password still renews the window.
  EXPECT_EQ(h.state().master->unlocked_until, time.now() + seconds(600));
  // The master record is no site's password, nor is a login's entry.
  EXPECT_EQ(err("ftp_password", R"({"siteId":"__master__"})"), "Ungültige ID");
  // As a site id this would be the exact key of the login stored above, so ftp_password would hand
  // out a login's password.
  EXPECT_EQ(err("ftp_password", R"({"siteId":"s1:l:1"})"), "Ungültige ID");
  // "s1:l" and "1" would also join to "s1:l:1". A ":" is therefore refused in the site id, which
  // keeps the split of a key unambiguous.
  EXPECT_EQ(err("login_password", R"({"siteId":"s1:l","loginId":"1"})"), "Ungültige ID");
  // A keyring that cannot be read is no missing password, and the record it holds stays
  // configured.
  control->unreachable = true;
  EXPECT_EQ(err("login_password", R"({"siteId":"s1","loginId":"l:1"})"),
            std::string(kKeyringUnreachablePrefix) + std::string(kMemoryStoreUnreachableDetail));
  // The address is empty because the record cannot be read now, while the open window does not
  // depend on the store.
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":true,"email":""})");
  control->unreachable = false;
  control->locked = true;
  EXPECT_EQ(err("ftp_password", R"({"siteId":"s1"})"), "Schlüsselbund gesperrt");
  control->locked = false;

  ASSERT_EQ(ok("master_lock", "{}"), "null");
  EXPECT_EQ(err("ftp_password", R"({"siteId":"s1"})"), kLocked);
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":false,"email":"an••••••@example.org"})");
}

TEST_F(MasterCommands, ChangeVerifiesTheCurrentPasswordFirst) {
  set_up();
  ASSERT_EQ(ok("master_lock", "{}"), "null");
  const std::string before = entry();
  // The new password is too short as well, but without the right current one the caller learns
  // nothing about that.
  EXPECT_EQ(err("master_change", R"({"current":"falsch-falsch","password":"kurz"})"),
            "Falsches Master-Passwort");
  EXPECT_EQ(err("master_change", R"({"current":"richtig-1","password":"kurz"})"),
            "Das Master-Passwort muss mindestens 8 Zeichen lang sein");
  // With no new password given, the address is what fails.
  EXPECT_EQ(err("master_change", R"({"current":"richtig-1","email":"a@b"})"),
            "Ungültige E-Mail-Adresse");
  // The current password is right and the input valid, so only the write fails. The old entry and
  // the closed window below show that verifying alone opens nothing.
  control->fail_writes = true;
  EXPECT_EQ(
      err("master_change", R"({"current":"richtig-1","password":"neu-neu-neu"})"),
      "Passwort speichern fehlgeschlagen: " + store_failure_text(kMemoryStoreWriteFailureDetail));
  EXPECT_EQ(entry(), before);
  EXPECT_FALSE(window_open());
}

TEST_F(MasterCommands, ChangeOfTheAddressKeepsTheHashAndDropsAPendingReset) {
  set_up();
  Stored with_reset = record();
  // Planted directly in the store, since the test needs a pending reset without going through a
  // command that requests one.
  with_reset.reset = Reset{"$argon2id$code", 4102444800, 1};
  ASSERT_TRUE(save_stored(*h.state().secrets, with_reset));
  // Closes the window, so the end checked after the change must come from the change itself.
  ASSERT_EQ(ok("master_lock", "{}"), "null");

  EXPECT_EQ(ok("master_change",
               R"({"current":"richtig-1","password":null,"email":"  neu@example.org "})"),
            "null");
  Stored r = record();
  EXPECT_EQ(r.hash, with_reset.hash);
  EXPECT_EQ(r.email, "neu@example.org");
  EXPECT_FALSE(r.reset);
  EXPECT_EQ(h.state().master->unlocked_until, time.now() + seconds(600));

  // An address of white space only, or none, keeps the stored one; an empty password is none.
  for (const char* args :
       {R"({"current":"richtig-1","email":" \u3000 "})",
        R"({"current":"richtig-1","email":null,"password":""})", R"({"current":"richtig-1"})"}) {
    EXPECT_EQ(ok("master_change", args), "null");
    EXPECT_EQ(record().email, "neu@example.org") << args;
    EXPECT_EQ(record().hash, with_reset.hash) << args;
  }
}

TEST_F(MasterCommands, ChangeOfThePasswordReplacesTheHash) {
  set_up();
  // Ten characters, so the length rule holds; the email key is left out and the stored address
  // must survive.
  EXPECT_EQ(ok("master_change", R"({"current":"richtig-1","password":"ganz neu 😀"})"), "null");
  EXPECT_EQ(record().email, "anna.muster@example.org");
  EXPECT_EQ(err("master_unlock", R"({"password":"richtig-1"})"), "Falsches Master-Passwort");
  EXPECT_EQ(ok("master_unlock", R"({"password":"ganz neu 😀"})"), "null");
}

TEST_F(MasterCommands, ChangeWithoutNewPasswordStillNeedsTheRuleToHold) {
  // A record written elsewhere, with a password shorter than the rule allows.
  auto hash = hash_secret("kurz");
  ASSERT_TRUE(hash);
  // Saved directly, because set-up would refuse a password of four characters.
  ASSERT_TRUE(save_stored(*h.state().secrets, Stored{*hash, "a@b.de", std::nullopt}));
  const std::string before = entry();
  // Only the address is to change, yet the current password stays in force and so has to meet the
  // rule for new ones.
  EXPECT_EQ(err("master_change", R"({"current":"kurz","email":"c@d.de"})"),
            "Das Master-Passwort muss mindestens 8 Zeichen lang sein");
  EXPECT_EQ(entry(), before);
  EXPECT_FALSE(window_open());
  // Unlocking does not apply the length rule, so the owner of such a record is not shut out.
  EXPECT_EQ(ok("master_unlock", R"({"password":"kurz"})"), "null");
}

TEST_F(MasterCommands, ARecordThatIsNoHashStringIsConfiguredButNothingVerifies) {
  store(kMasterKey, R"({"hash":"kein PHC","email":"abc@x.de","reset":null})");
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":false,"email":"ab•@x.de"})");
  // The entered text equals the stored hash field, so a plain comparison of the two would wrongly
  // succeed.
  EXPECT_EQ(err("master_unlock", R"({"password":"kein PHC"})"), "Falsches Master-Passwort");
  EXPECT_EQ(err("master_setup", R"({"password":"12345678","email":"a@b.de"})"),
            "Das Master-Passwort ist bereits eingerichtet");
}

TEST_F(MasterCommands, ARecordWithCostsBeyondTheBoundsReadsAsDamagedAndCostsNothing) {
  // Verifying this hash would take about four billion passes.
  store(kMasterKey, R"({"hash":"$argon2id$v=19$m=19456,t=4294967295,p=1$c2FsdHNhbHRzYWx0$)"
                    R"(aGFzaGhhc2hoYXNoaGFzaA","email":"abc@x.de","reset":null})");
  // The record is refused while it is read, before any hashing, which is why the commands below
  // find nothing set up.
  EXPECT_EQ(status(), R"({"configured":false,"unlocked":false,"email":""})");
  auto unlock = h.call("master_unlock", R"({"password":"richtig-1"})", seconds(20));
  ASSERT_FALSE(unlock.ok());
  EXPECT_EQ(unlock.error(), "Kein Master-Passwort eingerichtet");
  auto change = h.call("master_change", R"({"current":"richtig-1"})", seconds(20));
  ASSERT_FALSE(change.ok());
  EXPECT_EQ(change.error(), "Kein Master-Passwort eingerichtet");
  // Like any damaged record, it is replaced by a new set-up.
  set_up();
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":true,"email":"anna.muster@example.org"})");
}

// A locked keyring still shows the record to exist, from the very first look; the commands
// that need the record answer the lock in their own words and write nothing.
TEST_F(MasterCommands, ALockedKeyringKeepsTheMasterPasswordConfigured) {
  store(kMasterKey, R"({"hash":"h","email":"anna.muster@example.org","reset":null})");
  control->locked = true;
  // Configured although the record cannot be read; the address stays empty for the same reason.
  EXPECT_EQ(status(), R"({"configured":true,"unlocked":false,"email":""})");
  EXPECT_EQ(err("master_unlock", R"({"password":"richtig-1"})"), "Schlüsselbund gesperrt");
  // The empty address is invalid, but the store is asked first, so the lock is what gets reported.
  EXPECT_EQ(err("master_setup", R"({"password":"richtig-1","email":""})"),
            "Schlüsselbund gesperrt");
  control->locked = false;
  EXPECT_EQ(record().hash, "h");
}

// Before anything is known, a keyring that cannot be reached cannot tell whether a record
// exists: the status answers that, so the page does not offer a second setup.
TEST_F(MasterCommands, AnUnreachableKeyringAtTheFirstLookAnswersItsText) {
  control->unreachable = true;
  const std::string unreachable =
      std::string(kKeyringUnreachablePrefix) + std::string(kMemoryStoreUnreachableDetail);
  EXPECT_EQ(err("master_status", "{}"), unreachable);
  // Set-up must refuse as well: it could otherwise overwrite a record it was unable to see.
  EXPECT_EQ(err("master_setup", R"({"password":"richtig-1","email":""})"), unreachable);
  control->unreachable = false;
  // This look succeeds and finds no entry, and that finding is what the next status falls back on.
  EXPECT_EQ(status(), R"({"configured":false,"unlocked":false,"email":""})");
  control->unreachable = true;
  EXPECT_EQ(status(), R"({"configured":false,"unlocked":false,"email":""})") << "as last seen";
}

TEST_F(MasterCommands, TwoSetupsAtOnceRunOneAfterTheOther) {
  // Placeholders until the threads answer. Each thread writes its own variable, and both are read
  // after the joins.
  Result<std::string> first = fail(""), second = fail("");
  std::thread a(
      [&] { first = h.call("master_setup", R"({"password":"erstes-1","email":"a@b.de"})"); });
  std::thread b(
      [&] { second = h.call("master_setup", R"({"password":"zweites-2","email":"c@d.de"})"); });
  a.join();
  b.join();
  // Exactly one may succeed; which one depends on the scheduling, so the checks below follow the
  // winner.
  ASSERT_NE(first.ok(), second.ok());
  EXPECT_EQ((first.ok() ? second : first).error(), "Das Master-Passwort ist bereits eingerichtet");
  // The stored address must be the winner's, so the refused set-up did not overwrite it.
  EXPECT_EQ(record().email, first.ok() ? "a@b.de" : "c@d.de");
}

TEST_F(MasterCommands, TwoChangesAtOnceLeaveOneNewPasswordAndRefuseTheOther) {
  set_up();
  Result<std::string> first = fail(""), second = fail("");
  std::thread a([&] {
    first = h.call("master_change", R"({"current":"richtig-1","password":"erstes-neu"})");
  });
  std::thread b([&] {
    second = h.call("master_change", R"({"current":"richtig-1","password":"zweites-neu"})");
  });
  a.join();
  b.join();
  ASSERT_NE(first.ok(), second.ok());
  // The later one is verified again against the password now in force, which is not its own.
  EXPECT_EQ((first.ok() ? second : first).error(), "Falsches Master-Passwort");
  // The stored hash belongs to the change that reported success, so neither answer contradicts the
  // store.
  EXPECT_TRUE(verify_secret(first.ok() ? "erstes-neu" : "zweites-neu", record().hash));
}

TEST_F(MasterCommands, ArgumentsAreCheckedBeforeAnyWork) {
  EXPECT_EQ(err("master_setup", R"({"password":"12345678"})"),
            "invalid args `email` for command `master_setup`: command master_setup missing "
            "required key email");
  // No record exists here, yet the type error comes before "Kein Master-Passwort eingerichtet".
  EXPECT_EQ(err("master_unlock", R"({"password":12345678})"),
            "invalid args `password` for command `master_unlock`: invalid type: integer "
            "`12345678`, expected a string");
  EXPECT_EQ(err("master_change", R"({"current":"richtig-1","password":5})"),
            "invalid args `password` for command `master_change`: invalid type: integer `5`, "
            "expected a string");
  // The window is closed too, so this shows that arguments are checked even before the lock.
  EXPECT_EQ(err("login_password", R"({"siteId":"s1"})"),
            "invalid args `loginId` for command `login_password`: command login_password "
            "missing required key loginId");
  EXPECT_EQ(h.state().secrets->read(kMasterKey).kind, SecretLookup::Kind::Missing);
  EXPECT_FALSE(h.unknown("master_status"));
  EXPECT_FALSE(h.unknown("master_change"));
}

}  // namespace
}  // namespace sk
