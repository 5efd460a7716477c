// The file manager seam: opening a folder in the user's file manager. The desktop one asks
// org.freedesktop.FileManager1 over the session bus (ShowFolders) and falls back to GIO's
// default handler for the folder; it never starts a shell command line. Tests record calls
// through their own implementation. Call from any one thread at a time; the desktop
// implementation blocks for at most a few seconds while the bus answers.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/result.h"

namespace sk {

class FileManager {
 public:
  virtual ~FileManager() = default;
  // Shows the folder at the absolute `path`; does not wait for the file manager to close.
  virtual Status show_folder(const std::string& path) = 0;
};

// How long the desktop file manager waits for the bus to answer before it falls back.
inline constexpr std::chrono::milliseconds kFileManagerBusTimeout{5000};

// The file manager of the desktop session. Copying is not offered; it holds no state.
std::unique_ptr<FileManager> make_desktop_file_manager();

}  // namespace sk
