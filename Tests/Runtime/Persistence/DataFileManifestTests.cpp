// The build's list of data files: the sum sees any one changed byte and any change of length, in
// whatever pieces the bytes come; the list reads back what was written and refuses a damaged
// list; a writer's update keeps the other files' entries and drops the files that are gone.

#include "Runtime/Persistence/DataFileManifest.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> ManifestSampleBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// 203 bytes: six whole blocks of the four lanes, three tail words and three tail bytes.
TEST(DataFileSum, AnyOneFlippedBitOrOtherLengthChangesTheSum)
{
    const std::vector<uint8_t> bytes = ManifestSampleBytes(203);
    const uint64_t sum = DataFileSum(bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<uint8_t> flipped = bytes;
            flipped[at] ^= static_cast<uint8_t>(1u << bit);
            EXPECT_NE(DataFileSum(flipped.data(), flipped.size()), sum) << "byte " << at << " bit " << bit;
        }
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_NE(DataFileSum(bytes.data(), length), sum) << length;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_NE(DataFileSum(longer.data(), longer.size()), sum);
    // Zeros of different lengths differ too.
    const std::vector<uint8_t> zeros(64, 0);
    EXPECT_NE(DataFileSum(zeros.data(), 32), DataFileSum(zeros.data(), 64));
}

TEST(DataFileSum, PiecesOfAnySizeSumAsTheWhole)
{
    const std::vector<uint8_t> bytes = ManifestSampleBytes(203);
    const uint64_t sum = DataFileSum(bytes.data(), bytes.size());
    for (size_t first = 0; first <= bytes.size(); ++first)
        for (size_t second : {size_t(1), size_t(7), size_t(33)})
        {
            DataFileSummer summer;
            size_t at = 0;
            summer.Add(bytes.data(), first);
            for (at = first; at < bytes.size(); at += std::min(second, bytes.size() - at))
                summer.Add(bytes.data() + at, std::min(second, bytes.size() - at));
            EXPECT_EQ(summer.Sum(), sum) << first << " then " << second;
            EXPECT_EQ(summer.Length(), bytes.size());
        }
}

// A list text with its closing line made for `body` (the first line and the entries).
std::string ClosedList(const std::string& body)
{
    char closing[32];
    std::snprintf(closing, sizeof(closing), "end %016llx\n",
                  static_cast<unsigned long long>(DataFileSum(body.data(), body.size())));
    return body + closing;
}

TEST(DataFileManifest, AListReadsBackAndADamagedOneIsRefused)
{
    DataFileManifest written;
    written.entries = {{"mainData", 6563648, 0x0123456789abcdefull},
                       {"olvex default resources", 0, 0},
                       {"GI/level8/f1/a.ecm", 264, ~0ull}};
    const std::string text = FormatDataFileManifest(written);
    DataFileManifest read;
    std::string problem;
    ASSERT_TRUE(ParseDataFileManifest(text, &read, &problem)) << problem;
    ASSERT_EQ(read.entries.size(), written.entries.size());
    for (size_t i = 0; i < read.entries.size(); ++i)
    {
        EXPECT_EQ(read.entries[i].name, written.entries[i].name);
        EXPECT_EQ(read.entries[i].length, written.entries[i].length);
        EXPECT_EQ(read.entries[i].sum, written.entries[i].sum);
    }
    ASSERT_NE(read.Find("olvex default resources"), nullptr);
    EXPECT_EQ(read.Find("mainData "), nullptr);

    const std::string head = "olvex data files 1\n";
    const std::string line = "0123456789abcdef 12 level0\n";
    struct Case
    {
        const char* what;
        std::string text;
        const char* problem;
    };
    std::string flipped = text;
    flipped[head.size() + 3] ^= 1; // a digit of the first sum
    const Case cases[] = {
        {"empty", "", "its first line"},
        {"another first line", ClosedList("olvex data files 2\n" + line), "its first line"},
        {"no closing line", head + line, "closing line"},
        {"cut in the closing line", text.substr(0, text.size() - 2), "closing line"},
        {"a byte appended", text + "\n", "closing line"},
        {"a sum flipped", flipped, "closing sum"},
        {"a name missing", ClosedList(head + "0123456789abcdef 12 \n"), "line 2"},
        {"no length", ClosedList(head + "0123456789abcdef level0\n"), "line 2"},
        {"a length with a leading zero", ClosedList(head + "0123456789abcdef 012 level0\n"), "line 2"},
        {"a length past 64 bits", ClosedList(head + "0123456789abcdef 18446744073709551616 level0\n"), "line 2"},
        {"a short sum", ClosedList(head + "0123456789abcde 12 level0\n"), "line 2"},
        {"an upper-case sum", ClosedList(head + "0123456789ABCDEF 12 level0\n"), "line 2"},
        {"a name twice", ClosedList(head + line + line), "line 3 lists 'level0' again"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        problem.clear();
        EXPECT_FALSE(ParseDataFileManifest(c.text, &read, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The largest length and an empty list read.
    EXPECT_TRUE(ParseDataFileManifest(ClosedList(head + "0123456789abcdef 18446744073709551615 x\n"), &read, &problem))
        << problem;
    EXPECT_TRUE(ParseDataFileManifest(ClosedList(head), &read, &problem)) << problem;
    EXPECT_TRUE(read.entries.empty());
}

void WriteListedFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DataFileManifest, AnUpdateListsTheNamedFilesAndKeepsTheOthersThatAreThere)
{
    FileTestFolder folder;
    DataFileManifest list;
    bool missing = false;
    std::string problem;
    EXPECT_FALSE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem));
    EXPECT_TRUE(missing);

    WriteListedFile(folder / "a", "first");
    WriteListedFile(folder / "b", "second");
    std::string error;
    ASSERT_TRUE(UpdateDataFileManifest(folder.Path(), {"a", "b"}, &error)) << error;
    ASSERT_TRUE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem)) << problem;
    ASSERT_NE(list.Find("a"), nullptr);
    EXPECT_EQ(list.Find("a")->length, 5u);
    EXPECT_EQ(list.Find("a")->sum, DataFileSum("first", 5));
    uint64_t length = 0, sum = 0;
    ASSERT_TRUE(SumDataFile(folder / "b", &length, &sum));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(sum, DataFileSum("second", 6));

    // b written again, a changed behind the writer's back: a keeps its entry, b gets its new one.
    WriteListedFile(folder / "a", "changed");
    WriteListedFile(folder / "b", "third!!");
    ASSERT_TRUE(UpdateDataFileManifest(folder.Path(), {"b"}, &error)) << error;
    ASSERT_TRUE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem)) << problem;
    ASSERT_NE(list.Find("a"), nullptr);
    EXPECT_EQ(list.Find("a")->sum, DataFileSum("first", 5));
    ASSERT_NE(list.Find("b"), nullptr);
    EXPECT_EQ(list.Find("b")->sum, DataFileSum("third!!", 7));

    // A file gone is dropped; a file that cannot be read fails the update and keeps the list.
    std::remove((folder / "a").c_str());
    ASSERT_TRUE(UpdateDataFileManifest(folder.Path(), {}, &error)) << error;
    ASSERT_TRUE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem)) << problem;
    EXPECT_EQ(list.Find("a"), nullptr);
    EXPECT_NE(list.Find("b"), nullptr);
    EXPECT_FALSE(UpdateDataFileManifest(folder.Path(), {"absent"}, &error));
    EXPECT_NE(error.find("'absent'"), std::string::npos) << error;
    EXPECT_TRUE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem)) << problem;
    EXPECT_NE(list.Find("b"), nullptr);
    EXPECT_FALSE(SumDataFile(folder.Path(), &length, &sum)); // a folder is not a data file
}
} // namespace
