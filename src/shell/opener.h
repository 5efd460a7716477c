// Opening things with the system's programs: a web or mail address with the default program
// (only mailto:, tel:, http:// and https://), and revealing a local item in the file manager
// (org.freedesktop.FileManager1 ShowItems, else the folder with its default handler). Never
// a shell command line. Main thread only; answers arrive on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

// Whether the page may have `url` opened: it begins with "mailto:", "tel:", "http://" or
// "https://" (the scheme in any case).
bool is_openable_url(std::string_view url);

// Opens `url` with the system's default program for it.
Status open_url(const std::string& url);

// Shows `path` (absolute) selected in the file manager.
void reveal_item(const std::string& path, std::function<void(Status)> done);

}  // namespace sk
