// The walk over a site's pooled connections (ftp/site_walk.h) against the scripted fake
// server, whose listings here answer late, out of order, with a refusal or not at all; and
// walk_folders with a lister of the test's own for what no listing can send yet.
#include "ftp/site_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "fixtures/ftp_server_fake.h"
#include "ftp/fake_clock.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using test::FakeClock;
using test::FakeFtpConn;
using test::FakeFtpServer;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

std::string Dir(const std::string& name) {
  return "drwxr-xr-x 2 u g 0 Jan 5 2023 " + name + "\r\n";
}
std::string File(const std::string& name) {
  return "-rw-r--r-- 1 u g 3 Jan 5 2023 " + name + "\r\n";
}

// The folder a LIST asks for: its path argument when it names one, else the working folder.
std::string ListedFolder(const FakeFtpConn& conn, std::string arg) {
  if (arg.rfind("-a", 0) == 0) arg.erase(0, 2);
  while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
  return arg.empty() ? conn.cwd : arg;
}

// What one walk delivered, in delivery order.
struct Walked {
  Lines folders;
  Lines files;
  Result<WalkReport> report = WalkReport{};
};

class SiteWalk : public ::testing::Test {
 protected:
  SiteWalk() {
    site_ = fake_.site("walk");
    EXPECT_TRUE(store_password(*store_, site_.id, "pw").ok());
  }
  // The listings, by folder; a folder missing here is refused with 550.
  void Tree(std::map<std::string, std::string> listings) {
    std::lock_guard<std::mutex> hold(mu_);
    listings_ = std::move(listings);
  }
  // Answers every LIST from Tree() after `delay(folder)`, counting the listings under way.
  void ServeListings(std::function<std::chrono::milliseconds(const std::string&)> delay) {
    fake_.on("LIST", [this, delay](FakeFtpConn& conn, const std::string& arg) {
      const std::string folder = ListedFolder(conn, arg);
      const int now = ++in_flight_;
      for (int seen = most_in_flight_;
           now > seen && !most_in_flight_.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(delay(folder));
      std::optional<std::string> text;
      {
        std::lock_guard<std::mutex> hold(mu_);
        if (auto it = listings_.find(folder); it != listings_.end()) text = it->second;
      }
      --in_flight_;
      if (!text) return conn.send("550 " + folder + ": No such file or directory\r\n");
      conn.transfer(*text);
    });
  }
  Walked Walk(unsigned connections, const CancelFlag* cancel = nullptr) {
    Walked w;
    Site site = site_;
    site.connections = connections;
    FtpPools pools;
    pools.clock = clock_;  // the retry pauses are recorded, not waited out
    w.report = walk_site_tree(
        pools, *store_, site, "",
        [&](const std::string& rel) {
          w.folders.push_back(rel);
          return true;
        },
        [&](const std::string& rel, const ListedEntry&) { w.files.push_back(rel); }, cancel);
    disconnect_site(pools, site.id);
    return w;
  }

  FakeFtpServer fake_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
  std::mutex mu_;
  std::map<std::string, std::string> listings_;  // guarded by mu_
  std::atomic<int> in_flight_{0};
  std::atomic<int> refused_lists_{0};
  std::atomic<int> most_in_flight_{0};
};

// Six folders of two levels; the folder names decide how late each listing answers.
std::map<std::string, std::string> SixFolders() {
  std::map<std::string, std::string> tree{{"/", File("top.txt")}};
  for (const std::string name : {"a", "b", "c", "d", "e", "f"}) {
    tree["/"] += Dir(name);
    tree["/" + name] = File(name + "1.txt") + Dir("in");
    tree["/" + name + "/in"] = File(name + "2.txt");
  }
  return tree;
}

TEST_F(SiteWalk, ListingsAnsweringInAShuffledOrderGiveTheSameWalkAsOneConnection) {
  Tree(SixFolders());
  // Later folders of the walk answer sooner: the listings arrive in another order than the
  // walk needs them.
  ServeListings([](const std::string& folder) {
    return std::chrono::milliseconds(10 +
                                     5 * static_cast<int>(std::hash<std::string>{}(folder) % 7));
  });
  const Walked one = Walk(1);
  ASSERT_TRUE(one.report.ok()) << one.report.error();
  EXPECT_EQ(most_in_flight_.load(), 1);
  most_in_flight_ = 0;
  const Walked four = Walk(4);
  ASSERT_TRUE(four.report.ok()) << four.report.error();
  EXPECT_GE(most_in_flight_.load(), 2) << "the folders were listed one after the other";
  EXPECT_EQ(four.folders, one.folders);
  EXPECT_EQ(four.files, one.files);
  EXPECT_EQ(four.files.size(), 13u);
  EXPECT_EQ(one.folders, (Lines{"", "f", "f/in", "e", "e/in", "d", "d/in", "c", "c/in", "b", "b/in",
                                "a", "a/in"}));
}

// A server that sends a listing's 226 only once the data connection is closed, as vsftpd does:
// once the session lists by path, each next folder's PASV and LIST go out before that 226, on
// one connection as on three, and the walk is the same.
TEST_F(SiteWalk, ListingsSentAheadOfTheClosingReplyGiveTheSameWalk) {
  std::map<std::string, std::string> tree{{"/", File("top.txt")}};
  for (char name = 'a'; name <= 'p'; ++name) {
    const std::string folder(1, name);
    tree["/"] += Dir(folder);
    tree["/" + folder] = File(folder + "1.txt") + File(folder + "2.txt");
  }
  Tree(tree);
  ServeListings([](const std::string&) { return 0ms; });
  fake_.set_closing_waits(true);
  const auto early = [this] {
    const auto arrivals = fake_.arrivals();
    return std::count_if(arrivals.begin(), arrivals.end(), [](const auto& a) {
      return a.what == "(next line before the closing reply)";
    });
  };
  const Walked one = Walk(1);
  ASSERT_TRUE(one.report.ok()) << one.report.error();
  // The first listings find out whether the server lists by path; the last has no next.
  EXPECT_GE(early(), 3) << "the folders were listed one after the other's 226";
  const auto before = early();
  const Walked three = Walk(4);
  ASSERT_TRUE(three.report.ok()) << three.report.error();
  EXPECT_GT(early(), before);
  EXPECT_EQ(three.folders, one.folders);
  EXPECT_EQ(three.files, one.files);
  EXPECT_EQ(one.files.size(), 33u);
}

TEST_F(SiteWalk, AFolderThatCannotBeListedIsAGapAndTheOthersAreListed) {
  auto tree = SixFolders();
  tree.erase("/c");
  Tree(tree);
  ServeListings([](const std::string&) { return 0ms; });
  const Walked w = Walk(4);
  ASSERT_TRUE(w.report.ok()) << w.report.error();
  ASSERT_EQ(w.report->gaps.size(), 1u);
  EXPECT_EQ(w.report->gaps[0].rel, "c");
  EXPECT_EQ(w.report->gaps[0].text,
            "Ordner nicht lesbar: /c: Server meldet: 550 /c: No such file or directory");
  EXPECT_EQ(w.files.size(), 11u);  // all but c's two files
  EXPECT_EQ(std::count(w.files.begin(), w.files.end(), "d/in/d2.txt"), 1);
}

TEST_F(SiteWalk, AFolderWhoseListingMeets421ThreeTimesIsAGapAndTheOthersAreListed) {
  Tree(SixFolders());
  std::atomic<int> refused{0};
  fake_.on("CWD", [&](FakeFtpConn& conn, const std::string& arg) {
    if (arg == "/b" || arg.rfind("/b/", 0) == 0) {
      ++refused;
      conn.send("421 Too many connections\r\n");
      return conn.close();
    }
    conn.cwd = arg;
    conn.send("250 OK\r\n");
  });
  fake_.on("LIST", [this](FakeFtpConn& conn, const std::string& arg) {
    const std::string folder = ListedFolder(conn, arg);
    if (folder == "/b" || folder.rfind("/b/", 0) == 0) {
      ++refused_lists_;
      conn.send("421 Too many connections\r\n");
      return conn.close();
    }
    std::optional<std::string> text;
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (auto it = listings_.find(folder); it != listings_.end()) text = it->second;
    }
    if (!text) return conn.send("550 No such file or directory\r\n");
    conn.transfer(*text);
  });
  const Walked w = Walk(4);
  ASSERT_TRUE(w.report.ok()) << w.report.error();
  EXPECT_EQ(refused + refused_lists_, 3) << "three attempts, then the folder is given up";
  ASSERT_EQ(w.report->gaps.size(), 1u);
  EXPECT_EQ(w.report->gaps[0].rel, "b");
  // The last attempt's text is the 421 or, when the server's close overtakes it, the broken
  // connection's own; either way the folder is named.
  EXPECT_EQ(w.report->gaps[0].text.rfind("Ordner nicht lesbar: /b: ", 0), 0u)
      << w.report->gaps[0].text;
  EXPECT_EQ(w.files.size(), 11u);  // all but b's two files
}

TEST_F(SiteWalk, TheStartFolderFailingIsTheWalksError) {
  Tree({});
  ServeListings([](const std::string&) { return 0ms; });
  const Walked w = Walk(4);
  ASSERT_FALSE(w.report.ok());
  EXPECT_EQ(w.report.error(), "Server meldet: 550 /: No such file or directory");
}

TEST_F(SiteWalk, ACancelEndsTheWalkWhileAListingHangs) {
  Tree(SixFolders());
  // Shared with the server's thread, which may still leave the hanging listing after the
  // test body has ended.
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool hanging = false, released = false;
  };
  auto gate = std::make_shared<Gate>();
  ServeListings([gate](const std::string& folder) {
    if (folder != "/f") return 0ms;
    std::unique_lock<std::mutex> hold(gate->mu);
    gate->hanging = true;
    gate->cv.notify_all();
    gate->cv.wait_for(hold, 20s, [&] { return gate->released; });
    return 0ms;
  });
  CancelFlag cancel{false};
  std::thread canceller([&] {
    std::unique_lock<std::mutex> hold(gate->mu);
    gate->cv.wait_for(hold, 20s, [&] { return gate->hanging; });
    cancel = true;
  });
  const Walked w = Walk(4, &cancel);
  bool walk_ended_first;
  {
    std::lock_guard<std::mutex> hold(gate->mu);
    walk_ended_first = !gate->released;
    gate->released = true;
  }
  gate->cv.notify_all();
  canceller.join();
  EXPECT_TRUE(walk_ended_first) << "the walk waited for the hanging listing";
  ASSERT_TRUE(w.report.ok()) << w.report.error();
  EXPECT_EQ(std::count(w.files.begin(), w.files.end(), "f/f1.txt"), 0);
}

// walk_folders with a lister that answers from a table, for the unread lines a listing
// reports.
TEST(WalkFolders, AListingWithUnreadLinesIsAGapWhoseReadableEntriesStillCount) {
  std::map<std::string, RemoteFolderListing> tree;
  auto entry = [](const std::string& name, bool dir) {
    ListedEntry e;
    e.entry.name = name;
    e.entry.isDir = dir;
    return e;
  };
  tree["/www"].entries = {entry("a", true), entry("top.txt", false)};
  tree["/www/a"].entries = {entry("x.txt", false)};
  tree["/www/a"].unread_lines = 2;
  const FolderLister list = [&](const std::string& path) -> FolderFetch {
    auto it = tree.find(path);
    if (it == tree.end()) return {fail("550"), false};
    return {it->second, false};
  };
  Site site;
  Lines files;
  auto report = walk_folders(
      WalkPlan{site, "/www", "", 3, nullptr}, list, [](const std::string&) { return true; },
      [&](const std::string& rel, const ListedEntry&) { files.push_back(rel); });
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(files, (Lines{"top.txt", "a/x.txt"}));
  ASSERT_EQ(report->gaps.size(), 1u);
  EXPECT_EQ(report->gaps[0].rel, "a");
  EXPECT_EQ(report->gaps[0].text, "Ordner unvollständig gelesen: /a: 2 Zeilen nicht lesbar");
}

TEST(GapSet, APathIsHeldOnlyStrictlyBelowAGap) {
  const GapSet gaps(std::vector<WalkGap>{{"a/b", "x"}, {"c", "y"}});
  struct Case {
    std::string rel;
    bool held;
    const char* why;
  };
  for (const Case& c :
       {Case{"a/b/f.txt", true, "a file of the folder"},
        Case{"a/b/deep/f.txt", true, "deeper down"}, Case{"a/b", false, "the folder's own path"},
        Case{"a/bc/f.txt", false, "a sibling with a longer name"},
        Case{"a/f.txt", false, "the parent's file"}, Case{"c/f.txt", true, "a gap at the top"}}) {
    EXPECT_EQ(gaps.holds(c.rel), c.held) << c.why;
  }
  const GapSet root(std::vector<WalkGap>{{"", "z"}});
  EXPECT_TRUE(root.holds("any/f.txt"));
  EXPECT_TRUE(root.holds("f.txt"));
}

}  // namespace
}  // namespace sk
