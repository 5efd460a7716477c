/*
 * Writes one JobProgress value as a JSON object and takes no lock itself.
 */
#include "jobs/job_progress.h"

#include "core/json_writer.h"

namespace sk {

std::string job_progress_json(const JobProgress& p) {
  JsonWriter w;
  // A field added to the struct reaches the event only once it has a member call here.
  w.begin_object()
      .member("id", p.id)
      .member("siteId", p.siteId)
      .member("label", p.label)
      .member("state", p.state)
      .member("scanning", p.scanning)
      .member("scanDir", p.scanDir)
      .member("total", p.total)
      .member("done", p.done)
      .member("failed", p.failed)
      .member("bytes", p.bytes)
      .member("current", p.current)
      .member("errors", p.errors)
      .end_object();
  return w.take();
}

}  // namespace sk
