/*
 * Pins down the generator's contract: equal seeds repeat a sequence, bounds hold, values spread
 * out, and the default seed comes from a replaceable source. Fixed seeds make all but the
 * clock-based check repeatable.
 */
#include "Platform/Corlib/Math/RandomCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>
#include <set>
#include <vector>

using corlib::RandomCore;

namespace {

std::vector<int32_t> Draw(RandomCore& r, int n) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(r.Next());
  return v;
}

TEST(RandomCore, SameSeedSameSequenceAndSignIgnored) {
  RandomCore a(12345), b(12345), c(-12345), d(12346);
  const auto first = Draw(a, 200);
  EXPECT_EQ(first, Draw(b, 200));
  EXPECT_EQ(first, Draw(c, 200));  // the seed's absolute value is used
  EXPECT_NE(first, Draw(d, 200));
  // INT32_MIN has no positive counterpart in 32 bits, so it has to behave like INT32_MAX.
  RandomCore e(std::numeric_limits<int32_t>::min()), f(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Draw(e, 50), Draw(f, 50));
}

TEST(RandomCore, ResultsStayInRange) {
  RandomCore r(7);
  // The upper bound is exclusive, except that equal bounds return that value. {-1, INT32_MAX}
  // spans 2147483648 values, one more than int32_t can hold, so the width needs a wider type.
  struct Range {
    int32_t lo, hi;
  } ranges[] = {{0, 1}, {0, 10}, {-5, 5}, {100, 101}, {INT32_MIN, INT32_MAX}, {-1, INT32_MAX}, {3, 3}};
  for (const Range& g : ranges)
    for (int i = 0; i < 2000; ++i) {
      const int32_t v = r.Next(g.lo, g.hi);
      ASSERT_GE(v, g.lo);
      if (g.hi > g.lo) {
        ASSERT_LT(v, g.hi);
      } else {
        ASSERT_EQ(v, g.lo);
      }
    }
  for (int i = 0; i < 2000; ++i) {
    const double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    ASSERT_LT(r.Next(6), 6);
    ASSERT_EQ(r.Next(0), 0);
    ASSERT_GE(r.Next(), 0);
  }
}

TEST(RandomCore, SpreadsOverTheWholeRange) {
  // A wide range reaches both halves, and small ranges hit every value.
  RandomCore r(99);
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    const int32_t v = r.Next(INT32_MIN, INT32_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
  std::set<int32_t> seen;
  for (int i = 0; i < 500; ++i) seen.insert(r.Next(1, 7));
  EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
  std::vector<uint8_t> bytes(4096);
  r.NextBytes(bytes);
  std::set<uint8_t> distinct(bytes.begin(), bytes.end());
  // 4096 bytes give each of the 256 values about 16 chances, so 200 leaves a wide margin.
  EXPECT_GT(distinct.size(), 200u);
}

TEST(RandomCore, DefaultSeedIsInjectable) {
  RandomCore::SetDefaultSeedSource([] { return int32_t(424242); });
  EXPECT_EQ(RandomCore::DefaultSeed(), 424242);
  RandomCore a(RandomCore::DefaultSeed()), b(424242);
  EXPECT_EQ(Draw(a, 20), Draw(b, 20));
  // The source is static and outlives the test, so clearing it keeps 424242 from reaching later
  // users.
  RandomCore::SetDefaultSeedSource(nullptr);
  // The millisecond tick source answers again: it moves with time.
  const int32_t before = RandomCore::DefaultSeed();
  // Longer than one tick, so the two seeds must differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_NE(RandomCore::DefaultSeed(), before);
}

}  // namespace
