// The in-table records the server may send, with their sizes per table family, written down
// from the protocol's wire tables for the tests (the server's own size tables are not used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace olvex::gameserver::test {

// Game kind 10 is B, 301 is C, any other A or D.
inline std::optional<size_t> TableRecordSize(uint16_t kind, uint16_t sub) {
  static const std::map<uint16_t, size_t> kAD = {{98, 68},  {99, 39},   {101, 3}, {102, 36}, {103, 33},
                                                 {104, 10}, {106, 190}, {112, 5}, {124, 36}, {160, 3}};
  static const std::map<uint16_t, size_t> kB = {{98, 47},   {99, 18},   {101, 3},   {102, 36}, {103, 33}, {104, 10},
                                                {105, 64},  {106, 443}, {110, 443}, {112, 5},  {124, 38}, {160, 8}};
  // C's turn pass carries one flag beyond its declared 38 bytes.
  static const std::map<uint16_t, size_t> kC = {{98, 70},  {99, 39},   {101, 3}, {102, 38}, {103, 35}, {104, 11},
                                                {106, 192}, {112, 5},  {124, 39}, {130, 3},  {160, 3}};
  const std::map<uint16_t, size_t>& sizes = kind == 10 ? kB : kind == 301 ? kC : kAD;
  auto it = sizes.find(sub);
  if (it == sizes.end()) return std::nullopt;
  return it->second;
}

// Empty when a 400/sub frame of `size` bytes fits the kind's record, else what is wrong.
inline std::string TableRecordProblem(uint16_t kind, uint16_t sub, size_t size) {
  const std::optional<size_t> want = TableRecordSize(kind, sub);
  if (!want) return "400/" + std::to_string(sub) + " is no record of kind " + std::to_string(kind);
  if (*want != size) {
    return "400/" + std::to_string(sub) + " of kind " + std::to_string(kind) + " has " + std::to_string(size) +
           " bytes, not " + std::to_string(*want);
  }
  return "";
}

}  // namespace olvex::gameserver::test
