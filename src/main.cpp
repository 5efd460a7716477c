// StageKeeper: the desktop application. Everything happens in run().
#include "shell/run.h"

int main(int argc, char** argv) {
  return sk::run(argc, argv);
}
