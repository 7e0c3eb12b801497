// The saved-account file of earlier versions, read through DataFile from annotated byte fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Game/App/DataFile.h"
#include "Tests/Game/Net/NetTestSupport.h"

namespace {

using namespace net_test;

// int32 little-endian.
std::string I32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

class SavedAccountFile : public testing::Test
{
protected:
    std::string folder;
    void SetUp() override
    {
        char pattern[] = "/tmp/services-datafile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        DataFile::SetBaseDirectory(S((folder + DataFile::kSeparator).c_str()));
    }
    void TearDown() override
    {
        DataFile::SetBaseDirectory(nullptr);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    void Put(const std::string& bytes)
    {
        std::ofstream(folder + "/" + DataFile::kFileName, std::ios::binary) << bytes;
    }
    std::u16string U16(rt::Ref<rt::String> s) { return std::u16string(s->View()); }
};

struct AccountCase
{
    const char* name;
    std::string bytes;
    int32_t header;
    std::u16string account;
    std::u16string password;
};

TEST_F(SavedAccountFile, ReadsTheLayout)
{
    const AccountCase cases[] = {
        {"lengths 0 and 0", I32(7) + I32(0) + I32(0), 7, u"", u""},
        {"account and password", I32(-1) + I32(1) + "a" + I32(6) + "123456", -1, u"a", u"123456"},
        // One character per byte, whatever the byte: 0xE9 is U+00E9.
        {"bytes as code points", I32(0) + I32(2) + "\xE9z" + I32(1) + "\xFF", 0, u"\u00E9z", u"\u00FF"},
        // The password's 4 bytes stop after 2: the rest reads as code point 0.
        {"short file", I32(0) + I32(1) + "b" + I32(4) + "pq", 0, u"b", std::u16string(u"pq\0\0", 4)},
        // Nothing after the header: both lengths read 0.
        {"header only", I32(5), 5, u"", u""},
    };
    for (const AccountCase& c : cases)
    {
        Put(c.bytes);
        rt::Ref<DataFile> file = rt::New<DataFile>();
        ASSERT_TRUE(file->Open(S(DataFile::kFileName), S(DataFile::kReadMode))) << c.name;
        EXPECT_EQ(file->ReadInt32(), c.header) << c.name;
        EXPECT_EQ(U16(file->ReadString()), c.account) << c.name;
        EXPECT_EQ(U16(file->ReadString()), c.password) << c.name;
        file->Close();
    }
}

TEST_F(SavedAccountFile, DamagedLengthsAreErrors)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"negative length", I32(0) + I32(-1)},
        {"length past any account text", I32(0) + I32(0x7FFFFFFF)},
    };
    for (const auto& c : cases)
    {
        Put(c.bytes);
        rt::Ref<DataFile> file = rt::New<DataFile>();
        ASSERT_TRUE(file->Open(S(DataFile::kFileName), S(DataFile::kReadMode)));
        file->ReadInt32();
        EXPECT_EQ(RaisedBy([&] { file->ReadString(); }), "System.FormatException") << c.name;
        file->Close();
    }
}

TEST_F(SavedAccountFile, OpenAnswersByNameAndMode)
{
    rt::Ref<DataFile> file = rt::New<DataFile>();
    EXPECT_FALSE(file->Open(S(DataFile::kFileName), S(DataFile::kReadMode))) << "no file yet";
    Put(I32(1));
    EXPECT_FALSE(file->Open(S(DataFile::kFileName), S("append"))) << "an unknown mode opens nothing";
    EXPECT_FALSE(file->Stream);
    EXPECT_TRUE(DataFile::Exists(S(DataFile::kFileName)));

    // The write mode reads nothing: the buffer keeps its bytes and the count does not move.
    ASSERT_TRUE(file->Open(S(DataFile::kFileName), S(DataFile::kWriteMode)));
    rt::Ref<sys::ByteArray> buffer = ToArray({9, 8, 7});
    file->Read(buffer);
    EXPECT_EQ(ToBytes(buffer), (Bytes{9, 8, 7}));
    EXPECT_EQ(file->RequestedBytes, 0);

    ASSERT_TRUE(file->Open(S(DataFile::kFileName), S(DataFile::kReadMode))) << "reopening closes the first";
    file->Read(buffer);
    EXPECT_EQ(ToBytes(buffer), (Bytes{1, 0, 0})) << "past the end reads 0";
    EXPECT_EQ(file->RequestedBytes, 3);
    file->Close();
    EXPECT_EQ(RaisedBy([&] { file->Read(buffer); }), "System.ObjectDisposedException");

    DataFile::Delete(S(DataFile::kFileName));
    EXPECT_FALSE(DataFile::Exists(S(DataFile::kFileName)));
    DataFile::Delete(S(DataFile::kFileName));  // a missing file is no error
}

}  // namespace
