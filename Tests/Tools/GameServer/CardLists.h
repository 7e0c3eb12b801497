// Card lists for the rules' and rounds' tests: equal cards repeated, lists joined.
#pragma once

#include <initializer_list>

#include "Tools/GameServer/ByteImage.h"

namespace olvex::gameserver::test {

// n equal cards of each code, in order.
inline Bytes Times(std::initializer_list<uint8_t> codes, size_t n) {
  Bytes out;
  for (uint8_t c : codes) out.insert(out.end(), n, c);
  return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace olvex::gameserver::test
