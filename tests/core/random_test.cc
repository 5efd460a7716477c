// fill_random: that it fills the whole buffer, however large, and the text of a failed draw.
#include "core/random.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace sk {
namespace {

bool all_zero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

TEST(FillRandom, FillsTheWholeBufferWithFreshBytes) {
  // Large enough that the system may hand it over in pieces; its tail shows all were drawn.
  std::vector<uint8_t> a(4 << 20, 0), b(32, 0);
  ASSERT_TRUE(fill_random(a.data(), a.size()).ok());
  ASSERT_TRUE(fill_random(b.data(), b.size()).ok());
  EXPECT_FALSE(all_zero(a.data() + a.size() - 32, 32));
  EXPECT_FALSE(std::equal(b.begin(), b.end(), a.end() - 32));
  EXPECT_TRUE(fill_random(nullptr, 0).ok());
}

TEST(FillRandom, AFailedDrawAnswersTheSystemsText) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  void* read_only = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(read_only, MAP_FAILED);
  Status st = fill_random(read_only, 16);
  ::munmap(read_only, page);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Zufallsquelle nicht verfügbar: Bad address (os error 14)");
}

}  // namespace
}  // namespace sk
