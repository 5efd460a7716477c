// What the page benchmarks share: the folder size they were asked for and the text of a file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sk::e2e {

// The number of entries from BENCH_ENTRIES (bench/run sets it), else `fallback`.
inline int bench_entries(int fallback) {
  const char* n = std::getenv("BENCH_ENTRIES");
  return n ? std::atoi(n) : fallback;
}

// The whole text of `p`, "" when it cannot be read; also for /proc files, whose size reads 0.
inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace sk::e2e
