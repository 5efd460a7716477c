#include "ftp/remote_walk.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "core/mutex.h"
#include "core/slash_path.h"
#include "core/thread_join.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree_paths.h"
#include "sites/exclusion.h"

namespace sk {
namespace {

// One queued folder's listing: taken by the first lister that starts it, done once it is in.
// Its members are guarded by the lock of the FetchQueue that holds it.
struct Slot {
  std::string path;
  bool taken = false;
  bool done = false;
  std::optional<FolderFetch> fetched;  // set once done
};
using SlotPtr = std::shared_ptr<Slot>;

// One listing on a helper's thread, where nothing may be thrown: what the lister throws is
// that folder's failure.
FolderFetch list_caught(const ChainedFolderLister& list, const std::string& path,
                        const NextFolder& next) {
  try {
    return list(path, next);
  } catch (const std::exception& e) {
    return {fail(std::string("Interner Fehler: ") + e.what()), false};
  } catch (...) {
    return {fail("Interner Fehler"), false};
  }
}

// The folders queued for listing and the listings the walk has not used yet, shared by the
// walking thread and the helper listers. Listers take the newest folder first, which is the
// one the depth-first walk wants next; they stop taking folders while `ahead` listings are
// taken but unused, so a slow folder does not let the others pile up without bound. At most
// `at_once` listings run at the same time; a helper may take its next folder while its listing
// ends (NextFolder), and lists it next.
class FetchQueue {
 public:
  FetchQueue(const ChainedFolderLister& list, unsigned ahead, unsigned at_once,
             const CancelFlag* cancel)
      : list_(list), ahead_(ahead), at_once_(at_once), cancel_(cancel) {}
  FetchQueue(const FetchQueue&) = delete;
  FetchQueue& operator=(const FetchQueue&) = delete;

  SlotPtr add(std::string path) {
    auto slot = std::make_shared<Slot>();
    slot->path = std::move(path);
    {
      MutexLock hold(lock_);
      waiting_.push_back(slot);
    }
    changed_.notify_all();  // the walking thread may wait beside idle helpers
    return slot;
  }

  // The listing of `slot`: listed here when no lister has taken it yet, else awaited (none
  // once the walk's cancel flag is set).
  std::optional<FolderFetch> take(const SlotPtr& slot) {
    MutexLock hold(lock_);
    // An idle helper takes the newest folder, which is the one the walk wants; with none, or
    // while helpers take no more, the walk lists it here once there is room.
    while (!slot->taken && ((idle_ > 0 && held_ < ahead_) || listing_ >= at_once_)) {
      if (cancel_ != nullptr && cancel_->load()) return std::nullopt;
      changed_.wait_for(lock_, kCancelPollInterval);
    }
    if (!slot->taken) {
      slot->taken = true;
      ++listing_;
      hold.unlock();
      FolderFetch fetched = list_caught(list_, slot->path, {});
      hold.lock();
      --listing_;
      changed_.notify_all();
      return fetched;
    }
    while (!slot->done) {
      if (cancel_ != nullptr && cancel_->load()) return std::nullopt;
      changed_.wait_for(lock_, kCancelPollInterval);
    }
    --held_;
    changed_.notify_all();
    return std::move(slot->fetched);
  }

  // A helper lister's loop: lists queued folders until stop().
  void serve() {
    MutexLock hold(lock_);
    SlotPtr claimed;  // taken while the listing before it ended: listed next, here
    for (;;) {
      SlotPtr slot = std::move(claimed);
      claimed.reset();
      if (!slot) {
        ++idle_;
        while (!stopped_ && !(listing_ < at_once_ && (slot = next_locked()))) changed_.wait(lock_);
        --idle_;
        if (!stopped_) ++listing_;
      }
      if (stopped_) return;  // the walk is over: nobody waits for `slot`
      hold.unlock();
      const NextFolder next = [this, &claimed]() -> std::string {
        MutexLock inner(lock_);
        if (claimed || stopped_) return {};
        claimed = next_locked();
        return claimed ? claimed->path : std::string();
      };
      FolderFetch fetched = list_caught(list_, slot->path, next);
      hold.lock();
      slot->fetched.emplace(std::move(fetched));
      slot->done = true;
      if (!claimed) --listing_;
      changed_.notify_all();
    }
  }

  void stop() {
    {
      MutexLock hold(lock_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  // The newest folder no lister has taken, unless enough listings wait unused.
  // It is taken for a helper.
  SlotPtr next_locked() SK_REQUIRES(lock_) {
    while (!waiting_.empty() && waiting_.back()->taken) waiting_.pop_back();
    if (waiting_.empty() || held_ >= ahead_) return nullptr;
    SlotPtr slot = std::move(waiting_.back());
    waiting_.pop_back();
    slot->taken = true;
    ++held_;
    return slot;
  }

  const ChainedFolderLister& list_;
  const unsigned ahead_;
  const unsigned at_once_;
  const CancelFlag* cancel_;
  Mutex lock_;
  CondVar changed_;                                    // paired with lock_
  std::vector<SlotPtr> waiting_ SK_GUARDED_BY(lock_);  // newest last; taken ones dropped lazily
  unsigned held_ SK_GUARDED_BY(lock_) = 0;             // taken by helpers, not yet used by the walk
  unsigned idle_ SK_GUARDED_BY(lock_) = 0;             // helpers waiting for a folder
  unsigned listing_ SK_GUARDED_BY(lock_) = 0;  // listings under way (a helper's claimed one too)
  bool stopped_ SK_GUARDED_BY(lock_) = false;
};

// The helper listers of one walk; stopped and joined when it goes.
struct Helpers {
  FetchQueue& queue;
  std::vector<std::thread> threads;

  Helpers(FetchQueue& q, unsigned count) : queue(q) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads.emplace_back([this] { queue.serve(); });
      } catch (...) {
        break;  // the walking thread lists what no helper takes
      }
    }
  }
  ~Helpers() {
    queue.stop();
    join_all(threads);
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
};

// One folder waiting in a walk: its `rel`, where it really is, its depth below the start,
// whether the walk came to it through a link (then its `rel` is not where it lies), and its
// listing.
struct WalkFrame {
  std::string rel;
  std::string resolved;
  int depth = 0;
  bool through_link = false;
  SlotPtr slot;
};

// Notes the folders of one listing before any is queued: where its folder links point, and
// the plain folders of a folder that lies where its `rel` says, which the walk always enters,
// so that a link beside them does not enter them too.
void note_folders(WalkPaths& paths, const WalkFrame& frame, const std::vector<ListedEntry>& entries,
                  const WalkPlan& plan) {
  for (const ListedEntry& listed : entries) {
    const FileEntry& e = listed.entry;
    if (!e.isDir) continue;
    if (e.link) {
      if (!listed.link_target.empty()) paths.add_link(frame.resolved, e.name, listed.link_target);
    } else if (!frame.through_link && frame.depth < kTreeDepthLimit &&
               (plan.for_deletion || !is_excluded(e.name, plan.site.exclude))) {
      paths.visit(remote_child(frame.resolved, e.name));
    }
  }
}

// The resolved path of the listed folder `listed` inside `frame`, when the walk is to enter
// it. A plain folder of a folder that lies where its `rel` says always is (a loop needs a
// link). A folder link is entered only when its listed target is known, and a plain folder
// reached through a link only when it is, and either only when it leads to a folder this walk
// has not entered or queued yet.
std::optional<std::string> folder_path(WalkPaths& paths, const WalkFrame& frame,
                                       const ListedEntry& listed) {
  if (!listed.entry.link) {
    std::string path = remote_child(frame.resolved, listed.entry.name);
    if (frame.through_link && !paths.visit(path)) return std::nullopt;
    return path;
  }
  if (listed.link_target.empty()) return std::nullopt;
  auto resolved = paths.resolve(frame.resolved, listed.link_target);
  if (!resolved || !paths.visit(*resolved)) return std::nullopt;
  return resolved;
}

// The walking thread's state.
struct Walker {
  const WalkPlan& plan;
  FetchQueue& queue;
  const ListedFileCallback& on_file;
  WalkPaths paths;
  std::vector<WalkFrame> stack;
  WalkReport report;

  void push(std::string rel, std::string resolved, int depth, bool through_link) {
    SlotPtr slot = queue.add(join_remote(plan.root, rel));
    stack.push_back({std::move(rel), std::move(resolved), depth, through_link, std::move(slot)});
  }

  // Delivers one listing's files and queues the folders to enter.
  void deliver(const WalkFrame& frame, const RemoteFolderListing& listing) {
    if (listing.unread_lines > 0) {
      report.gaps.push_back({frame.rel, unread_lines_text(frame.rel, listing.unread_lines)});
    }
    note_folders(paths, frame, listing.entries, plan);
    for (const ListedEntry& listed : listing.entries) {
      const FileEntry& e = listed.entry;
      if (!plan.for_deletion && is_excluded(e.name, plan.site.exclude)) continue;
      std::string rel = child_path(frame.rel, e.name);
      if (!e.isDir || (plan.for_deletion && e.link)) {
        on_file(rel, listed);
        continue;
      }
      if (frame.depth >= kTreeDepthLimit) {
        report.gaps.push_back({rel, too_deep_text(rel)});
        continue;
      }
      auto resolved = folder_path(paths, frame, listed);
      if (!resolved) continue;
      push(std::move(rel), std::move(*resolved), frame.depth + 1, frame.through_link || e.link);
    }
  }
};

bool cancelled(const CancelFlag* cancel) {
  return cancel != nullptr && cancel->load();
}

}  // namespace

namespace {

// The walk with `helpers` helper listers; the walking thread lists a folder itself only when it
// needs one no helper has taken (always without helpers, or when no helper thread could be
// started).
Result<WalkReport> walk_with_helpers(const WalkPlan& plan, const ChainedFolderLister& list,
                                     const RemoteFolderCallback& on_folder,
                                     const ListedFileCallback& on_file, unsigned helper_count) {
  const unsigned fetchers = std::max(1u, plan.fetchers);
  FetchQueue queue(list, 4 * fetchers, fetchers, plan.cancel);
  Walker walker{plan, queue, on_file, {}, {}, {}};
  const std::string start = trim_slashes(plan.start_rel);
  const std::string resolved =
      walker.paths.resolve("/", join_remote(plan.root, start)).value_or("/");
  walker.paths.visit(resolved);
  walker.push(start, resolved, 0, false);
  Helpers helpers(queue, helper_count);
  bool first = true;
  while (!walker.stack.empty()) {
    WalkFrame frame = std::move(walker.stack.back());
    walker.stack.pop_back();
    if (cancelled(plan.cancel) || !on_folder(frame.rel)) break;
    std::optional<FolderFetch> fetched = queue.take(frame.slot);
    if (!fetched) break;
    if (!fetched->listing.ok()) {
      if (cancelled(plan.cancel)) break;  // a listing ended by the cancel says nothing
      if (first || fetched->ends_walk) return std::move(fetched->listing).take_error();
      walker.report.gaps.push_back(
          {frame.rel, unreadable_folder_text(frame.rel, fetched->listing.error())});
      continue;
    }
    first = false;
    walker.deliver(frame, fetched->listing.value());
  }
  std::sort(walker.report.gaps.begin(), walker.report.gaps.end(),
            [](const WalkGap& a, const WalkGap& b) { return a.rel < b.rel; });
  return std::move(walker.report);
}

}  // namespace

// The walking thread is one of the listers.
Result<WalkReport> walk_folders(const WalkPlan& plan, const FolderLister& list,
                                const RemoteFolderCallback& on_folder,
                                const ListedFileCallback& on_file) {
  const ChainedFolderLister chained = [&list](const std::string& path, const NextFolder&) {
    return list(path);
  };
  return walk_with_helpers(plan, chained, on_folder, on_file, std::max(1u, plan.fetchers) - 1);
}

// Only helpers can take their next folder, so they do all the listing (one helper for one
// fetcher).
Result<WalkReport> walk_folders(const WalkPlan& plan, const ChainedFolderLister& list,
                                const RemoteFolderCallback& on_folder,
                                const ListedFileCallback& on_file) {
  return walk_with_helpers(plan, list, on_folder, on_file, std::max(1u, plan.fetchers));
}

std::string unreadable_folder_text(const std::string& rel, const std::string& why) {
  return "Ordner nicht lesbar: /" + rel + ": " + why;
}

std::string unread_lines_text(const std::string& rel, std::size_t lines) {
  return "Ordner unvollständig gelesen: /" + rel + ": " + std::to_string(lines) +
         " Zeilen nicht lesbar";
}

std::string too_deep_text(const std::string& rel) {
  return "Ordner zu tief verschachtelt, nicht gelesen: /" + rel + " (mehr als " +
         std::to_string(kTreeDepthLimit) + " Ebenen)";
}

GapSet::GapSet(const std::vector<WalkGap>& gaps) {
  for (const WalkGap& gap : gaps) folders_.insert(gap.rel);
}

bool GapSet::holds(const std::string& rel) const {
  if (folders_.empty()) return false;
  if (folders_.contains(std::string())) return !rel.empty();
  for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
    if (folders_.contains(rel.substr(0, slash))) return true;
  }
  return false;
}

}  // namespace sk
