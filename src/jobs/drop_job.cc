#include "jobs/drop_job.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include "core/dir_stream.h"
#include "core/os_error.h"
#include "core/slash_path.h"
#include "ftp/remote_walk.h"
#include "jobs/copy_name.h"
#include "jobs/job_labels.h"
#include "jobs/job_queue.h"
#include "sites/exclusion.h"

namespace sk {
namespace {

// The pieces of `path` with ".." and links resolved as far as the path exists (lexically
// beyond that), without empty and "." pieces.
std::vector<std::string> resolved_pieces(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) p = std::filesystem::path(path).lexically_normal();
  std::vector<std::string> pieces;
  for (const auto& piece : p) {
    const std::string text = piece.string();
    // A trailing "/" can yield an empty last piece; if kept, "/srv/site/" would no longer lead
    // "/srv/site/a".
    if (!text.empty() && text != "." && text != "/") pieces.push_back(text);
  }
  return pieces;
}

// The last component of a path, or "" when it has none ("/", a path ending in "..").
std::string last_component(const std::string& path) {
  std::string name = last_piece(trim_slashes(path));
  return name == ".." || name == "." ? std::string() : name;
}

// Identifies a folder whatever path led to it. The device is needed too, since inode numbers
// repeat between file systems.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

// What one dropped path's walk gathers: the files, the folders it is inside (to see links
// back), and the folders it could not read.
struct DropWalk {
  const Site& site;
  std::vector<DropItem>& items;
  std::vector<FolderId> open_folders;
  std::vector<std::string>& problems;
};

void scan_one(DropWalk& walk, const std::string& path, const std::string& dest);

void scan_folder(DropWalk& walk, const std::string& path, const std::string& target) {
  DirStream dir(::opendir(path.c_str()));
  if (!dir) {
    walk.problems.push_back("Ordner nicht lesbar: " + path + ": " + os_error_text(errno));
    return;
  }
  const std::string prefix = path.ends_with('/') ? path : path + "/";
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0)
        walk.problems.push_back("Ordner nicht lesbar: " + path + ": " + os_error_text(errno));
      return;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    scan_one(walk, prefix + name, target);
  }
}

void scan_one(DropWalk& walk, const std::string& path, const std::string& dest) {
  const std::string name(last_component(path));
  if (name.empty() || is_excluded(name, walk.site.exclude)) return;
  const std::string target = join_dest_name(dest, name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;  // missing, or a dangling link
  if (S_ISDIR(st.st_mode)) {
    const FolderId id{st.st_dev, st.st_ino};
    for (const FolderId& open : walk.open_folders) {
      if (open == id) return;  // a link back to a folder the walk is inside
    }
    // The depth bound of every walk; it also bounds this walk's recursion.
    if (walk.open_folders.size() > static_cast<size_t>(kTreeDepthLimit)) {
      walk.problems.push_back("Ordner zu tief verschachtelt, nicht gelesen: " + path +
                              " (mehr als " + std::to_string(kTreeDepthLimit) + " Ebenen)");
      return;
    }
    walk.open_folders.push_back(id);
    scan_folder(walk, path, target);
    walk.open_folders.pop_back();
  } else if (S_ISREG(st.st_mode)) {
    walk.items.push_back({path, target});
  }
}

// Cuts at "\" as well as "/": "C:\x\a.txt" gives "a.txt".
std::string drop_title_name(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

bool lies_in_site_folder(const std::string& path, const std::string& local_path) {
  const std::vector<std::string> folder = resolved_pieces(local_path);
  const std::vector<std::string> item = resolved_pieces(path);
  // The size test must come first: std::equal reads as many pieces of item as folder has, and
  // would run past the end of a shorter one.
  return folder.size() <= item.size() && std::equal(folder.begin(), folder.end(), item.begin());
}

void scan_dropped_paths(const Site& site, const std::string& path, const std::string& dest,
                        std::vector<DropItem>& items, std::vector<std::string>& problems) {
  DropWalk walk{site, items, {}, problems};
  scan_one(walk, path, dest);
}

ScanStep drop_scan_step(DropRequest request) {
  return [request = std::move(request)](JobContext& job) -> Status {
    std::vector<DropItem> items;
    for (const std::string& path : request.paths) {
      if (job.control->is_cancelled()) break;
      if (!request.to_remote && lies_in_site_folder(path, job.site.localPath)) {
        return fail("«" + path + "» liegt bereits im Site-Ordner");
      }
      set_scan_dir(job, path);
      std::vector<std::string> problems;
      scan_dropped_paths(job.site, path, request.dest, items, problems);
      for (std::string& line : problems) job.progress.add_folder_error(std::move(line));
    }
    for (DropItem& item : items) {
      enqueue_task(job.progress, job.queue,
                   request.to_remote ? upload_path_task(std::move(item.source), item.target)
                                     : copy_path_task(std::move(item.source), item.target));
    }
    return {};
  };
}

uint64_t start_drop_job(const AppHandle& app, const JobState& state, Site site,
                        DropRequest request) {
  std::vector<std::string> names;
  for (const std::string& path : request.paths) names.push_back(drop_title_name(path));
  // Needs request intact, so it comes before the move into the scan step.
  std::string title = job_title(request.to_remote ? kUploadLabel : kCopyLabel, names);
  return start_job(app, state, std::move(site), std::move(title),
                   drop_scan_step(std::move(request)));
}

}  // namespace sk
