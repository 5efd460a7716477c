// A private desktop for one test process: HOME and the XDG folders point into one temporary
// folder, and DBUS_SESSION_BUS_ADDRESS at a session bus of its own (a dbus-daemon with no
// activatable services), set once before GLib first reads them (GLib keeps them for the life
// of the process). Test processes that run in parallel therefore never meet on a bus. The
// trash lives in the sandbox, and folders open with a recording program registered for
// inode/directory. Call test_desktop_sandbox() first in every test that uses the trash, the
// bus or the file manager. The bus is stopped by its pid and the folder removed when the
// process ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sk::test {

class DesktopSandbox {
 public:
  DesktopSandbox()
      : root_(std::filesystem::temp_directory_path() /
              ("sk-desktop-" + std::to_string(::getpid()))) {
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "data/applications", "config", "data-dirs", "config-dirs"})
      fs::create_directories(root_ / sub);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "data-dirs").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    // The program that "opens" a folder leaves a link to it, which the test then reads.
    std::ofstream(root_ / "data/applications/sk-test-folder-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Folder opener\nNoDisplay=true\n"
        << "Exec=/usr/bin/ln -s %f " << opened_link().string() << "\n"
        << "MimeType=inode/directory;\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\ninode/directory=sk-test-folder-opener.desktop\n";
    start_bus();
  }
  ~DesktopSandbox() {
    if (bus_pid_ > 0) {
      ::kill(bus_pid_, SIGTERM);
      ::waitpid(bus_pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DesktopSandbox(const DesktopSandbox&) = delete;
  DesktopSandbox& operator=(const DesktopSandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path trash() const { return root_ / "data/Trash"; }
  // Where the recording folder opener puts its link to the folder it was given.
  std::filesystem::path opened_link() const { return root_ / "opened"; }
  // The private session bus is up.
  bool has_bus() const { return !bus_address_.empty(); }

 private:
  // Starts dbus-daemon on a socket in the sandbox and waits (bounded) for its address. The
  // daemon gets SIGTERM when this process dies, also when a crash skips the destructor.
  void start_bus() {
    const auto config = root_ / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          << "<busconfig><type>session</type><listen>unix:dir=" << root_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          << "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          << "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                          << "</policy></busconfig>\n";
    const std::string config_arg = "--config-file=" + config.string();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    bus_pid_ = ::fork();
    if (bus_pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(fds[1], 3);
      const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=3",
                            nullptr};
      ::execv("/usr/bin/dbus-daemon", const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(fds[1]);
    bus_address_ = read_address(fds[0]);
    ::close(fds[0]);
    if (!bus_address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
  }

  // The first line the daemon prints, or "" when none comes within 10 seconds.
  std::string read_address(int fd) const {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bus_pid_ > 0 && text.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      struct pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
  }

  std::filesystem::path root_;
  pid_t bus_pid_ = -1;
  std::string bus_address_;
};

inline const DesktopSandbox& test_desktop_sandbox() {
  static const DesktopSandbox sandbox;
  return sandbox;
}

}  // namespace sk::test
