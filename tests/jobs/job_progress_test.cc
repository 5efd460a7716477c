// The job's progress record as the event "job" carries it.
#include "jobs/job_progress.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Compares the whole JSON text of a hand-filled record, so key order, escaping and the largest
// 64-bit id are all checked, and the folder mark must leave no key.
TEST(JobProgressJson, EveryKeyInStructOrderWithoutTheFolderMark) {
  JobProgress p;
  p.id = 18446744073709551615u;
  p.siteId = "s-1";
  p.label = "Upload \"a\\b\"";
  p.state = "running";
  p.scanning = false;
  // The lone byte e9 is not valid UTF-8 and comes out as é, while the valid ä in current stays as
  // it is.
  p.scanDir = "/caf\xe9\t";
  p.total = 3;
  p.done = 1;
  p.failed = 1;
  p.bytes = 4096;
  p.current = {"a.txt", "\xc3\xa4/b"};
  p.errors = {"x: 550 nein\n"};
  p.folderFailed = true;
  EXPECT_EQ(job_progress_json(p),
            R"({"id":18446744073709551615,"siteId":"s-1","label":"Upload \"a\\b\"",)"
            R"("state":"running","scanning":false,"scanDir":"/café\t","total":3,"done":1,)"
            R"("failed":1,"bytes":4096,"current":["a.txt","ä/b"],"errors":["x: 550 nein\n"]})");
}

}  // namespace
}  // namespace sk
