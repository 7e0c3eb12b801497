#pragma once
// The class library's pseudo-random generator: Knuth's subtractive method
// (55-word lagged state seeded through the golden-ratio constant 161803398),
// so a given seed always replays the same sequence.
//
// One generator is not shared between threads. Preconditions (a non-negative
// maximum, minimum <= maximum) are the managed side's to check; it raises
// ArgumentOutOfRangeException before calling.
#include <cstdint>
#include <span>

namespace corlib {

class RandomCore {
 public:
  explicit RandomCore(int32_t seed) { Seed(seed); }
  RandomCore() = default;  // unseeded: call Seed before drawing
  void Seed(int32_t seed);

  int32_t Next();                             // [0, INT32_MAX)
  int32_t Next(int32_t maximum);              // [0, maximum), 0 when maximum is 0
  int32_t Next(int32_t minimum, int32_t maximum);  // [minimum, maximum)
  double NextDouble();                        // [0, 1)
  void NextBytes(std::span<uint8_t> bytes);

  // Seed of a generator made without one. Defaults to the millisecond tick
  // count; tests and replays install their own source (nullptr restores it).
  static int32_t DefaultSeed();
  static void SetDefaultSeedSource(int32_t (*source)());

 private:
  int32_t InternalSample();
  double Sample();
  double SampleForLargeRange();

  int32_t seeds_[56];
  int next_;
  int nextP_;
};

}  // namespace corlib
