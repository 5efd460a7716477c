// A private desktop for one test process: HOME and the XDG folders point into one temporary
// folder, set once before GLib first reads them (GLib keeps them for the life of the
// process). The trash then lives in the sandbox, and folders open with a recording program
// registered for inode/directory. Call test_desktop_sandbox() first in every test that uses
// the trash or the file manager. Removed when the process ends.
#pragma once

#include <unistd.h>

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
  }
  ~DesktopSandbox() {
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

 private:
  std::filesystem::path root_;
};

inline const DesktopSandbox& test_desktop_sandbox() {
  static const DesktopSandbox sandbox;
  return sandbox;
}

}  // namespace sk::test
