#include "jobs/job_progress.h"

#include "core/json_record.h"

namespace sk {
namespace {

const JsonRecord<JobProgress>& progress_record() {
  static const JsonRecord<JobProgress> table{JsonRecordRules::object("struct JobProgress"),
                                             {
                                                 {"id", &JobProgress::id},
                                                 {"siteId", &JobProgress::siteId},
                                                 {"label", &JobProgress::label},
                                                 {"state", &JobProgress::state},
                                                 {"scanning", &JobProgress::scanning},
                                                 {"scanDir", &JobProgress::scanDir},
                                                 {"total", &JobProgress::total},
                                                 {"done", &JobProgress::done},
                                                 {"failed", &JobProgress::failed},
                                                 {"bytes", &JobProgress::bytes},
                                                 {"current", &JobProgress::current},
                                                 {"errors", &JobProgress::errors},
                                             }};
  return table;
}

}  // namespace

std::string job_progress_json(const JobProgress& p) {
  return record_text(progress_record(), p);
}

}  // namespace sk
