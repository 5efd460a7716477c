// walk_folders: the walk of a server tree over one shared folder queue. The calling thread
// walks the tree depth first and hands each folder's listing to the callbacks in that fixed
// order, while up to `fetchers` listings at once (on helper threads, and on the caller's
// thread for a folder it needs that no helper has taken) list the folders it has queued, side
// by side; so the result never depends on the order listings arrive. A
// folder that cannot be listed, or not whole, is a gap of the walk, which goes on with the
// others. The callbacks run on the calling thread only. Blocks on the network.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/file_entry.h"
#include "core/result.h"
#include "ftp/io_wait.h"
#include "ftp/list_entry.h"
#include "ftp/remote_list.h"
#include "sites/site.h"

namespace sk {

// Folders deeper than this below a walk's start are not listed, on either side of a site.
inline constexpr int kTreeDepthLimit = 40;

// Answers whether the walk goes on; called with each folder's `rel` before its entries are
// delivered.
using RemoteFolderCallback = std::function<bool(const std::string& rel)>;
// Called with each file's `rel` and entry as its folder's listing is delivered.
using RemoteFileCallback = std::function<void(const std::string& rel, const FileEntry& entry)>;
// Called with each file's `rel` and its entry with the listing's time precision.
using ListedFileCallback = std::function<void(const std::string& rel, const ListedEntry& entry)>;

// A folder the walk could not read whole: nothing below it is known to be absent.
struct WalkGap {
  std::string rel;   // the folder, from the site's root; "" for the walk's root
  std::string text;  // the error line that names the folder and says why
};

// What a successful walk could not read, in ascending byte order of `rel`.
struct WalkReport {
  std::vector<WalkGap> gaps;
};

// One folder's listing for the walk. `ends_walk` marks a failure after which no further
// listing can succeed (a broken single connection): the walk then ends with it.
struct FolderFetch {
  Result<RemoteFolderListing> listing;
  bool ends_walk = false;
};

// Lists the folder at an absolute path. Called from up to `fetchers` threads at once.
using FolderLister = std::function<FolderFetch(const std::string& path)>;
// Asked by a lister once a listing's data has ended: takes the next queued folder for the same
// lister, which lists it next, and answers its absolute path (empty: none taken), so that its
// listing can go out before the closing reply of this one is read.
using NextFolder = std::function<std::string()>;
// A lister that may take its next folder so.
using ChainedFolderLister =
    std::function<FolderFetch(const std::string& path, const NextFolder& next)>;

struct WalkPlan {
  const Site& site;                    // its exclusion rules apply; must outlive the walk
  std::string root;                    // the absolute path of the site's remote root
  std::string start_rel;               // slashes at both ends ignored
  unsigned fetchers = 1;               // listings under way at once, the calling thread's included
  const CancelFlag* cancel = nullptr;  // set: the walk ends quietly with what it has
  // A deletion's walk: no exclusion rule applies, and links (to folders too) are delivered
  // as files and never entered.
  bool for_deletion = false;
};

// Walks the tree below the start, depth first, sibling folders in the reverse of their
// listing order. Items whose names the site's exclusion rules match are skipped, folders
// with all below them. A folder that cannot be listed, a listing with unread lines and the
// folders below the depth bound are gaps; the start folder's failure ends the walk with its
// text. A folder callback answering false, or a cancel, ends it without one.
// The walk never loops: a link to a folder is entered only when the listing names its target
// and that target, resolved by name through the links listed so far, is no folder the walk
// has already entered or queued; links listed without a target are not entered. Below a
// link, plain folders obey the same rule; elsewhere they are always entered.
Result<WalkReport> walk_folders(const WalkPlan& plan, const FolderLister& list,
                                const RemoteFolderCallback& on_folder,
                                const ListedFileCallback& on_file);
// With a chained lister, helper threads do all the listing (one for a single fetcher), each
// taking its next folder as a listing ends.
Result<WalkReport> walk_folders(const WalkPlan& plan, const ChainedFolderLister& list,
                                const RemoteFolderCallback& on_folder,
                                const ListedFileCallback& on_file);

// "Ordner nicht lesbar: /{rel}: {why}"
std::string unreadable_folder_text(const std::string& rel, const std::string& why);
// "Ordner unvollständig gelesen: /{rel}: {n} Zeilen nicht lesbar"
std::string unread_lines_text(const std::string& rel, std::size_t lines);
// "Ordner zu tief verschachtelt, nicht gelesen: /{rel} (mehr als 40 Ebenen)"
std::string too_deep_text(const std::string& rel);

// The folders of some gaps, for asking whether a path lies below one of them. Copy and move
// as the member allows.
class GapSet {
 public:
  explicit GapSet(const std::vector<WalkGap>& gaps);
  // True when `rel` lies strictly below one of the folders (one with rel "" holds every path).
  bool holds(const std::string& rel) const;
  bool empty() const { return folders_.empty(); }

 private:
  std::unordered_set<std::string> folders_;
};

}  // namespace sk
