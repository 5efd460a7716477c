// The application's own URI scheme ("stagekeeper://app/…"), which serves the embedded page
// to both web views: registered secure and CORS-enabled on the web context; every answer
// carries its media type; a path not in the asset table is answered 404. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets.h"

namespace sk {

// Registers the scheme on `context`, serving from `assets` (which must outlive it).
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace sk
