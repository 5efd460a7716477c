/*
 * Checks that opening and reading by path accept regular files only and never wait on anything
 * else. A temporary directory holds a file, a pipe, a socket, a folder and links to a pipe and a
 * device, and each is opened through a helper that gives up after five seconds. A blocked open
 * therefore becomes a failed comparison instead of a hanging test run.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "fixtures/bound_socket.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The error text of an open of `path` with `flags`, or "opened" (with O_NONBLOCK cleared
// checked), or nothing when the open did not return within five seconds.
std::optional<std::string> open_outcome(const std::string& path, int flags) {
  // Shared with the thread, because a blocked open may outlive this function and its promise must
  // still exist then.
  auto done = std::make_shared<std::promise<std::string>>();
  auto outcome = done->get_future();
  // Path and flags are copied for the same reason. The thread is detached, as joining it would
  // wait for the very open that is stuck.
  std::thread([done, path, flags] {
    auto fd = open_regular_file(path, flags);
    if (!fd) return done->set_value(fd.error());
    done->set_value((::fcntl(fd->get(), F_GETFL) & O_NONBLOCK) ? "left non-blocking" : "opened");
  }).detach();
  if (outcome.wait_for(5s) != std::future_status::ready) return std::nullopt;
  return outcome.get();
}

class RegularFile : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  test::TempDir dir;
};

TEST_F(RegularFile, OnlyARegularFileIsOpenedAndNothingWaits) {
  std::ofstream(at("page.html")) << "<p>";
  // Opening a pipe normally waits for the other end, and no one opens it here.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  test::BoundSocket socket(at("sock"));
  ASSERT_TRUE(socket.bound());
  fs::create_directory(at("folder"));
  fs::create_symlink(at("pipe"), at("pipe-link"));
  fs::create_symlink("/dev/zero", at("device-link"));
  struct Case {
    const char* name;
    int flags;
    const char* outcome;
  } cases[] = {
      {"page.html", O_RDONLY, "opened"},
      {"page.html", O_WRONLY | O_TRUNC, "opened"},
      {"new.txt", O_WRONLY | O_CREAT | O_TRUNC, "opened"},
      {"pipe", O_RDONLY, "Keine reguläre Datei"},
      {"pipe", O_WRONLY | O_CREAT | O_TRUNC, "Keine reguläre Datei"},
      {"pipe-link", O_RDONLY, "Keine reguläre Datei"},
      {"sock", O_RDONLY, "Keine reguläre Datei"},
      {"device-link", O_RDONLY, "Keine reguläre Datei"},
      {"folder", O_RDONLY, "Is a directory (os error 21)"},
      {"missing", O_RDONLY, "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_outcome(at(c.name), c.flags), c.outcome) << c.name << " flags " << c.flags;
  }
  // A device is refused when named directly as well, not only through a link.
  EXPECT_EQ(open_outcome("/dev/null", O_WRONLY), "Keine reguläre Datei");
  // A C call would stop at the zero byte and open page.html, so the path must be refused as a
  // whole.
  EXPECT_EQ(open_outcome(at("page.html") + std::string(1, '\0'), O_RDONLY),
            "Invalid argument (os error 22)");
}

TEST_F(RegularFile, ReadingGivesTheWholeFileOrTheRefusal) {
  // The length makes a read that stops early show up as a difference.
  const std::string text(200'000, 'x');
  std::ofstream(at("big.txt"), std::ios::binary) << text;
  EXPECT_EQ(read_regular_file(at("big.txt")).value(), text);
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  auto piped = read_regular_file(at("pipe"));
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(piped.error(), "Keine reguläre Datei");
}

}  // namespace
}  // namespace sk
