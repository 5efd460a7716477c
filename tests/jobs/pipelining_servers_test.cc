// Real servers take a transfer command sent together with its PASV, before the data connection
// is made: pyftpdlib, vsftpd, ProFTPD and Pure-FTPd, each started from a configuration of its
// own in the test's folder on 127.0.0.1 and stopped by its pid. A small file (sent before the
// first reply) and a larger one go up and come down whole, and the session still pipelines
// afterwards (a refusal would have turned that off). A server that is not installed is skipped
// with its reason (scripts/setup provides all four; the daemons need root).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"
#include "ftp/connect.h"
#include "job_fixture.h"
#include "jobs/transfer.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Where scripts/setup unpacks the servers that cannot be installed beside vsftpd.
const fs::path kUnpacked = "/opt/stagekeeper-test-servers";

std::optional<fs::path> find_binary(const std::string& name) {
  for (const fs::path dir : {fs::path("/usr/sbin"), kUnpacked / "usr/sbin", kUnpacked / "usr/bin"})
    if (::access((dir / name).c_str(), X_OK) == 0) return dir / name;
  return std::nullopt;
}

// A daemon in the foreground, its output in `log`; stopped by its pid (SIGTERM, then SIGKILL).
class Daemon {
 public:
  Daemon(const std::vector<std::string>& argv, const fs::path& log) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Daemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

 private:
  pid_t pid_ = -1;
};

// A port nothing listens on right now.
uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// True once something on `port` greets with 220 (bounded: 30 s; a loaded machine slows a
// daemon's start).
bool greets(uint16_t port) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    char reply[4] = {};
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::recv(fd, reply, 3, MSG_WAITALL) == 3 && std::string(reply) == "220";
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// One running server: where a site logs in, and the local folder its writable path shows.
struct Running {
  std::unique_ptr<Daemon> daemon;
  std::unique_ptr<test::FtpServerProcess> pyftpdlib;
  Site site;
  std::string password;
  std::string writable;  // the server path of a writable folder
  std::string skip;      // why this server cannot run here
};

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

// A folder served anonymously: `root` read-only, `root`/pub writable by the "ftp" user.
std::optional<passwd> anonymous_tree(const fs::path& root) {
  const passwd* ftp = ::getpwnam("ftp");
  if (ftp == nullptr || ::geteuid() != 0) return std::nullopt;
  fs::permissions(root.parent_path(), fs::perms(0755));  // the server's user walks through it
  fs::create_directories(root / "pub");
  ::chown((root / "pub").c_str(), ftp->pw_uid, ftp->pw_gid);
  fs::permissions(root, fs::perms(0555));
  fs::permissions(root / "pub", fs::perms(0755));
  return *ftp;
}

Running start_vsftpd(const fs::path& dir, uint16_t port) {
  Running r;
  auto binary = find_binary("vsftpd");
  if (!binary) return {.skip = "vsftpd is not installed"};
  if (!anonymous_tree(dir / "root")) return {.skip = "vsftpd needs root and the ftp user"};
  fs::create_directories(dir / "empty");
  write_text(dir / "vsftpd.conf",
             "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                 "\nbackground=NO\nanonymous_enable=YES\nftp_username=ftp\nnopriv_user=ftp\n"
                 "local_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\n"
                 "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_root=" +
                 (dir / "root").string() + "\nsecure_chroot_dir=" + (dir / "empty").string() +
                 "\npasv_enable=YES\nseccomp_sandbox=NO\nconnect_from_port_20=NO\n");
  ::chmod((dir / "vsftpd.conf").c_str(), 0600);
  r.daemon = std::make_unique<Daemon>(
      std::vector<std::string>{binary->string(), (dir / "vsftpd.conf").string()}, dir / "log");
  r.site.user = "anonymous";
  r.password = "test@stagekeeper.invalid";
  r.writable = "/pub";
  return r;
}

Running start_proftpd(const fs::path& dir, uint16_t port) {
  Running r;
  auto binary = find_binary("proftpd");
  if (!binary) return {.skip = "ProFTPD is not installed"};
  if (!anonymous_tree(dir / "root")) return {.skip = "ProFTPD needs root and the ftp user"};
  write_text(dir / "proftpd.conf",
             "ServerType standalone\nDefaultServer on\nPort " + std::to_string(port) +
                 "\nDefaultAddress 127.0.0.1\nUseIPv6 off\nUser nobody\nGroup nogroup\n"
                 "ScoreboardFile " +
                 (dir / "scoreboard").string() + "\nPidFile " + (dir / "pid").string() +
                 "\nDelayTable none\nWtmpLog off\nTransferLog none\n"
                 "<Anonymous " +
                 (dir / "root").string() +
                 ">\n  User ftp\n  Group nogroup\n  UserAlias anonymous ftp\n"
                 "  RequireValidShell off\n  <Limit WRITE>\n    AllowAll\n  </Limit>\n"
                 "</Anonymous>\n");
  r.daemon = std::make_unique<Daemon>(
      std::vector<std::string>{binary->string(), "-n", "-c", (dir / "proftpd.conf").string()},
      dir / "log");
  r.site.user = "anonymous";
  r.password = "test@stagekeeper.invalid";
  r.writable = "/pub";
  return r;
}

Running start_pure_ftpd(const fs::path& dir, uint16_t port) {
  Running r;
  auto binary = find_binary("pure-ftpd");
  auto pure_pw = find_binary("pure-pw");
  if (!binary || !pure_pw) return {.skip = "Pure-FTPd is not installed"};
  const passwd* ftp = ::getpwnam("ftp");
  if (ftp == nullptr || ::geteuid() != 0) return {.skip = "Pure-FTPd needs root and the ftp user"};
  fs::create_directories(dir / "home");
  ::chown((dir / "home").c_str(), ftp->pw_uid, ftp->pw_gid);
  // A virtual user of the test's own, kept in a password file of the test's folder.
  const std::string add = "printf 'pure-pass\\npure-pass\\n' | " + pure_pw->string() +
                          " useradd stage -u ftp -g nogroup -d " + (dir / "home").string() +
                          " -f " + (dir / "passwd").string() + " -m -F " +
                          (dir / "pure.pdb").string() + " > /dev/null 2>&1";
  if (std::system(add.c_str()) != 0) return {.skip = "pure-pw could not add the test user"};
  r.daemon = std::make_unique<Daemon>(
      std::vector<std::string>{binary->string(), "-S", "127.0.0.1," + std::to_string(port), "-l",
                               "puredb:" + (dir / "pure.pdb").string(), "-E", "-A", "-H"},
      dir / "log");
  r.site.user = "stage";
  r.password = "pure-pass";
  r.writable = "/";
  return r;
}

struct ServerCase {
  std::string name;
  Running (*start)(const fs::path& dir, uint16_t port);
};

std::string PrintCase(const ::testing::TestParamInfo<ServerCase>& info) {
  return info.param.name;
}

class PipeliningServers : public ::testing::TestWithParam<ServerCase> {};

TEST_P(PipeliningServers, TakeTransferCommandsSentWithTheirPasv) {
  test::TempDir dir;
  Running server;
  if (GetParam().start == nullptr) {
    server.pyftpdlib = std::make_unique<test::FtpServerProcess>();
    ASSERT_TRUE(server.pyftpdlib->running()) << server.pyftpdlib->error();
    server.site = server.pyftpdlib->site();
    server.password = server.pyftpdlib->options().password;
    server.writable = "/";
  } else {
    const uint16_t port = free_port();
    server = GetParam().start(dir.path(), port);
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    ASSERT_TRUE(greets(port)) << GetParam().name << " did not start";
    server.site.host = "127.0.0.1";
    server.site.port = port;
    server.site.passive = true;
  }
  server.site.id = "pipelining";
  auto store = make_memory_store();
  auto conn = ftp_connect(server.site, server.password, *store);
  ASSERT_TRUE(conn.ok()) << conn.error();

  const std::string small = "<p>klein</p>\n";
  const std::string large(300 * 1024, 'g');  // beyond what goes before the first reply
  JobControl control;
  for (const auto& [name, content] : {std::pair{"small.html", small}, {"large.bin", large}}) {
    const fs::path local = dir.path() / name;
    write_text(local, content);
    const std::string remote = server.writable + (server.writable == "/" ? "" : "/") + name;
    auto sent = upload_file(*conn, remote, local.string(), control);
    ASSERT_TRUE(sent.ok()) << name << ": " << ftp_error_text(sent.error());
    EXPECT_EQ(sent->bytes, content.size());
    const fs::path back = dir.path() / ("back-" + std::string(name));
    auto got = download_file(*conn, remote, back.string(), control, content.size());
    ASSERT_TRUE(got.ok()) << name << ": " << ftp_error_text(got.error());
    EXPECT_EQ(test::file_text(back), content) << name;
  }
  EXPECT_TRUE(conn->session->pipelines_transfers());
}

INSTANTIATE_TEST_SUITE_P(Real, PipeliningServers,
                         ::testing::Values(ServerCase{"pyftpdlib", nullptr},
                                           ServerCase{"vsftpd", start_vsftpd},
                                           ServerCase{"ProFTPD", start_proftpd},
                                           ServerCase{"PureFTPd", start_pure_ftpd}),
                         PrintCase);

}  // namespace
}  // namespace sk
