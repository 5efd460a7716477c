// The labels a job's title starts with (job_title), as the job list shows them.
#pragma once

namespace sk {

inline constexpr const char* kUploadLabel = "Hochladen";
inline constexpr const char* kDownloadLabel = "Herunterladen";
inline constexpr const char* kCopyLabel = "Kopieren";

}  // namespace sk
