// The descriptor holder lives in core; this name stays for the job engine's includes.
#pragma once

#include "core/unique_fd.h"
