// Files of the class library on a temporary folder: whole-file reads and writes, streams in each
// access mode and the errors a missing, closed or misused file raises.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "Platform/Corlib/System/FileIO.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;

namespace {

// Gives each test a new folder and removes it afterwards, so file names can repeat between tests.
// The helpers take names relative to that folder. Put and Get use the C++ library, so the classes
// under test are checked against an independent writer and reader.
class FileIO : public testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    // mkdtemp overwrites the X letters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/services-fileio-XXXXXX";
    // After a fatal failure here the test framework skips the test body, so no test runs without
    // its folder.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  std::string Path(const char* name) const { return folder + "/" + name; }
  Ref<rt::String> P(const char* name) const { return S(Path(name).c_str()); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Put returns.
  void Put(const char* name, const std::string& bytes) const { std::ofstream(Path(name), std::ios::binary) << bytes; }
  std::string Get(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // A file that cannot be opened also gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FileIO, WholeFilesRoundTripAndReplace) {
  Ref<sys::ByteArray> bytes = rt::NewArray<uint8_t>(3000);
  // i * 7 cut to a byte runs through all 256 values before repeating, so each byte value, zero
  // included, is written and read back.
  for (int32_t i = 0; i < bytes->Length(); ++i) bytes->Items()[i] = uint8_t(i * 7);
  sys::File::WriteAllBytes(P("a.bin"), bytes);
  EXPECT_TRUE(sys::File::Exists(P("a.bin")));
  Ref<sys::ByteArray> back = sys::File::ReadAllBytes(P("a.bin"));
  ASSERT_EQ(back->Length(), 3000);
  EXPECT_TRUE(std::equal(back->begin(), back->end(), bytes->begin()));

  // Writing nothing over 3,000 bytes shows that the old content is really dropped; overwriting
  // from the start would leave it in place.
  sys::File::WriteAllBytes(P("a.bin"), rt::NewArray<uint8_t>(0));
  EXPECT_EQ(Get("a.bin"), "") << "replaced, not appended";
  EXPECT_FALSE(sys::File::Exists(P("a.bin.partial"))) << "no temporary file left";

  sys::File::Delete(P("a.bin"));
  EXPECT_FALSE(sys::File::Exists(P("a.bin")));
  EXPECT_EQ(RaisedBy([&] { sys::File::Delete(P("a.bin")); }), "") << "deleting a missing file is no error";
}

TEST_F(FileIO, ExistsOnlyForFiles) {
  Put("f", "x");
  const struct {
    const char* name;
    Ref<rt::String> path;
    bool exists;
  } cases[] = {
      {"file", P("f"), true},        {"missing", P("g"), false},   {"folder", S(folder.c_str()), false},
      {"null", nullptr, false},      {"empty", S(""), false},
  };
  // Null, empty and folder paths answer false instead of raising.
  for (const auto& c : cases) EXPECT_EQ(sys::File::Exists(c.path), c.exists) << c.name;
}

TEST_F(FileIO, StreamsReadToTheEndAndWriteInTheirMode) {
  Put("r", "abcdef");
  Ref<sys::FileStream> in = rt::New<sys::FileStream>(P("r"), sys::FileMode::Open, sys::FileAccess::Read);
  EXPECT_EQ(in->get_Length(), 6);
  Ref<sys::ByteArray> buffer = rt::NewArray<uint8_t>(4);
  // Six bytes go through a four-byte buffer as 4, then the remaining 2, then 0, which marks the
  // end of the file without an error.
  EXPECT_EQ(in->Read(buffer, 0, 4), 4);
  EXPECT_EQ(in->Read(buffer, 0, 4), 2) << "short only at the end";
  EXPECT_EQ(std::string(buffer->begin(), buffer->begin() + 2), "ef");
  EXPECT_EQ(in->Read(buffer, 0, 4), 0);
  EXPECT_EQ(RaisedBy([&] { in->Write(buffer, 0, 1); }), "System.NotSupportedException");
  in->Close();
  // A closed stream has its own exception class, distinct from the one for the wrong access mode
  // above.
  EXPECT_EQ(RaisedBy([&] { in->Read(buffer, 0, 1); }), "System.ObjectDisposedException");
  in->Close();  // twice is fine

  Ref<sys::FileStream> out = rt::New<sys::FileStream>(P("w"), sys::FileMode::Create, sys::FileAccess::Write);
  EXPECT_EQ(RaisedBy([&] { out->Read(buffer, 0, 1); }), "System.NotSupportedException");
  // The buffer still begins with "ef" from the second read; the failed calls in between must not
  // have touched it.
  out->Write(buffer, 0, 2);
  // Closed first, so that what was written is in the file when Get opens it.
  out->Close();
  EXPECT_EQ(Get("w"), "ef");
}

TEST_F(FileIO, OpeningFailsWithTheReason) {
  const struct {
    const char* name;
    std::function<void()> open;
    const char* error;
  } cases[] = {
      {"missing file", [&] { rt::New<sys::FileStream>(P("none"), sys::FileMode::Open, sys::FileAccess::Read); },
       "System.IO.FileNotFoundException"},
      {"missing folder", [&] { sys::File::WriteAllBytes(P("no/such"), rt::NewArray<uint8_t>(1)); },
       "System.IO.FileNotFoundException"},
      {"a folder", [&] { rt::New<sys::FileStream>(S(folder.c_str()), sys::FileMode::Open, sys::FileAccess::Read); },
       "System.IO.IOException"},
      {"null path", [&] { sys::File::ReadAllBytes(nullptr); }, "System.ArgumentNullException"},
      {"create read-only", [&] { rt::New<sys::FileStream>(P("c"), sys::FileMode::Create, sys::FileAccess::Read); },
       "System.ArgumentException"},
  };
  // A missing folder gives the same error as a missing file, while opening a folder as a file is a
  // plain IOException.
  for (const auto& c : cases) EXPECT_EQ(RaisedBy(c.open), c.error) << c.name;
  // The bad pair of mode and access has to be rejected before the file is created.
  EXPECT_FALSE(sys::File::Exists(P("c")));
}

}  // namespace
