// StageKeeper: the desktop application. Everything happens in run().
#include "core/debug_log.h"
#include "core/memory_release.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  sk::bound_retained_memory();
  sk::start_debug_log();  // before any thread: it may set G_MESSAGES_DEBUG
  return sk::run(argc, argv);
}
