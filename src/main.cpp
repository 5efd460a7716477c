// StageKeeper: the desktop application. Everything happens in run().
#include "shell/run.h"

int main(int argc, char** argv) {
  sk::run(argc, argv);
}
