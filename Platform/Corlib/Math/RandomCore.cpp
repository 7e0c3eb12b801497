#include "Platform/Corlib/Math/RandomCore.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace corlib {
namespace {

constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
constexpr int32_t kSeed = 161803398;

std::atomic<int32_t (*)()> gSeedSource{nullptr};

int32_t TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int32_t(uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000));
}

}  // namespace

void RandomCore::Seed(int32_t seed) {
  const int32_t subtraction = seed == std::numeric_limits<int32_t>::min() ? kBig : (seed < 0 ? -seed : seed);
  // Kept within [0, kBig) so the seeding differences never overflow.
  int32_t mj = kSeed - subtraction;
  if (mj < 0) mj = -mj;
  mj %= kBig;
  seeds_[0] = 0;
  seeds_[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    const int ii = (21 * i) % 55;
    seeds_[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += kBig;
    mj = seeds_[ii];
  }
  for (int k = 1; k < 5; ++k)
    for (int i = 1; i < 56; ++i) {
      seeds_[i] -= seeds_[1 + (i + 30) % 55];
      if (seeds_[i] < 0) seeds_[i] += kBig;
    }
  next_ = 0;
  nextP_ = 31;
}

int32_t RandomCore::InternalSample() {
  if (++next_ >= 56) next_ = 1;
  if (++nextP_ >= 56) nextP_ = 1;
  int32_t r = seeds_[next_] - seeds_[nextP_];
  if (r == kBig) --r;
  if (r < 0) r += kBig;
  seeds_[next_] = r;
  return r;
}

double RandomCore::Sample() { return InternalSample() * (1.0 / kBig); }

// Ranges wider than 31 bits take one more sample for the sign half.
double RandomCore::SampleForLargeRange() {
  int32_t r = InternalSample();
  if (InternalSample() % 2 == 0) r = -r;
  double d = r;
  d += kBig - 1;
  d /= 2.0 * uint32_t(kBig) - 1;
  return d;
}

int32_t RandomCore::Next() { return InternalSample(); }

int32_t RandomCore::Next(int32_t maximum) { return int32_t(Sample() * maximum); }

int32_t RandomCore::Next(int32_t minimum, int32_t maximum) {
  const int64_t range = int64_t(maximum) - minimum;
  if (range <= kBig) return int32_t(Sample() * double(range)) + minimum;
  return int32_t(int64_t(SampleForLargeRange() * double(range)) + minimum);
}

double RandomCore::NextDouble() { return Sample(); }

void RandomCore::NextBytes(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b = uint8_t(InternalSample() % 256);
}

int32_t RandomCore::DefaultSeed() {
  auto source = gSeedSource.load();
  return source ? source() : TickCount();
}

void RandomCore::SetDefaultSeedSource(int32_t (*source)()) { gSeedSource.store(source); }

}  // namespace corlib
