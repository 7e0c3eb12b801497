/*
 * Checks MD5 against known digests, then that feeding a message in pieces or reusing a hasher does
 * not change the result.
 */
#include "Platform/Corlib/Security/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The span only points into the string, so the string must live until the hash call has returned.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Md5, KnownDigests) {
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      // 55, 56 and 64 bytes: the padding boundaries.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // MD5 appends a marker byte and an 8-byte length and fills up to 64: 55 bytes just fit one
  // block, 56 spill into a second, and 64 need a whole block of padding.
  for (const Case& c : cases) EXPECT_EQ(corlib::Md5::Hex(corlib::Md5::Of(Bytes(c.text))), c.hex) << c.text.size();
}

TEST(Md5, PiecewiseUpdatesMatchOneShot) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text.push_back(char('a' + i % 26));
  const auto whole = corlib::Md5::Of(Bytes(text));
  for (size_t step : {1u, 3u, 63u, 64u, 65u, 200u}) {
    corlib::Md5 h;
    // substr shortens the last piece: with step 63, fifteen pieces cover 945 bytes and 55 remain.
    for (size_t i = 0; i < text.size(); i += step) h.Update(Bytes(text.substr(i, step)));
    EXPECT_EQ(h.Finish(), whole) << step;
  }
}

TEST(Md5, FinishResetsForTheNextMessage) {
  corlib::Md5 h;
  h.Update(Bytes("junk"));
  h.Finish();
  h.Update(Bytes("abc"));
  // State left over from "junk" would give the digest of a different message.
  EXPECT_EQ(corlib::Md5::Hex(h.Finish()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
