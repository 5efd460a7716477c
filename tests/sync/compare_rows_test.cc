// compare_indexes with the folders a side could not read: which rows lose their
// absence-based status, the folder rows themselves, and their JSON.
#include "sync/compare_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sk {
namespace {

using Statuses = std::vector<std::pair<std::string, std::string>>;

// Every remote file gets the same time, the one the history record below holds as its server time,
// so no row can differ by time alone.
ListedEntry Remote(const std::string& name, uint64_t size) {
  ListedEntry e;
  e.entry.name = name;
  e.entry.size = size;
  e.entry.mtime = 1672876800;
  return e;
}

// Keeps the order of the rows, so comparing the result with a list also checks how folder rows are
// sorted in between file rows.
Statuses StatusesOf(const std::vector<CompareRow>& rows) {
  Statuses out;
  for (const CompareRow& row : rows) out.emplace_back(row.rel, std::string(row.status));
  return out;
}

TEST(CompareWithGaps, AbsenceBelowAFolderASideCouldNotReadIsIncomplete) {
  const LocalScan local{
      {"r/local.txt", {1, 1}}, {"r/both.txt", {1, 2}}, {"x", {1, 4}}, {"top.txt", {1, 5}}};
  const RemoteIndex remote{{"r/both.txt", Remote("both.txt", 2)},
                           {"l/synced.txt", Remote("synced.txt", 3)},
                           {"l/server.txt", Remote("server.txt", 6)}};
  HistoryMap history;
  // Size 3 and the time agree with the server's l/synced.txt. With no local file this would read
  // as "localDeleted" if folder l had been readable, and acting on that could delete a file that
  // still exists.
  history["l/synced.txt"] = Rec{1, 3, 1672876800, 3};
  const std::vector<WalkGap> local_gaps{{"l", "Ordner nicht lesbar: /l: e"}};
  // Folder l is a gap on both sides yet gets one row. Gap x meets a local file of the same name,
  // which keeps its own row and status, and no folder row is added.
  const std::vector<WalkGap> remote_gaps{{"r", "Ordner nicht lesbar: /r: 550"},
                                         {"l", "another text for l"},
                                         {"x", "a folder where the other side has a file"}};
  const auto rows = compare_indexes(local, remote, history, local_gaps, remote_gaps);
  // r/both.txt was found on both sides, so the gap at r does not touch it: equal sizes without a
  // record still give "probablySame".
  EXPECT_EQ(StatusesOf(rows), (Statuses{{"l", "unreadable"},
                                        {"l/server.txt", "incomplete"},  // not remoteOnly
                                        {"l/synced.txt", "incomplete"},  // not localDeleted
                                        {"r", "unreadable"},
                                        {"r/both.txt", "probablySame"},
                                        {"r/local.txt", "incomplete"},  // not localOnly
                                        {"top.txt", "localOnly"},
                                        {"x", "localOnly"}}));
  EXPECT_EQ(rows[0].error, "Ordner nicht lesbar: /l: e");  // one row a folder, local text first
  // A folder has no size or time, so all four values are null, and the row carries the reason
  // under "error".
  EXPECT_EQ(compare_rows_json({rows[0]}),
            R"([{"rel":"l","status":"unreadable","localSize":null,"localMtime":null,)"
            R"("remoteSize":null,"remoteMtime":null,"error":"Ordner nicht lesbar: /l: e"}])");
}

}  // namespace
}  // namespace sk
