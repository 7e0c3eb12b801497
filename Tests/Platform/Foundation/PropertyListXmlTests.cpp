/*
 * Exercises the XML property list reader and writer on strings in memory, then the typed reads of
 * a bundle's Info.plist. kInfo serves both parts as the well-formed sample. The bundle tests point
 * the process-wide bundle path at a test folder and rely on the parsed dictionary being kept
 * between reads. A test that changes the file after a read must therefore forget the kept
 * dictionary before it reads again.
 */
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/PropertyListXml.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Holds six top-level keys, a number the first test checks. Besides ordinary values it has a
// comment outside the root, character entities in a key, and the self-closing forms of string and
// dict.
const char* const kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<!-- a comment between elements -->
<plist version="1.0">
<dict>
	<key>UISupportedInterfaceOrientations</key>
	<array>
		<string>UIInterfaceOrientationLandscapeRight</string>
		<string>UIInterfaceOrientationLandscapeLeft</string>
	</array>
	<key>Olvex_LoadingActivityIndicatorStyle</key>
	<integer>2</integer>
	<key>UIStatusBarHidden</key>
	<true/>
	<key>Ratio</key>
	<real>0.5</real>
	<key>Name &amp; &lt;title&gt;</key>
	<string/>
	<key>Empty</key>
	<dict/>
</dict>
</plist>
)";
} // namespace

TEST(PropertyListXml, ReadsTheElementsOfAnInfoPlist)
{
    PlistValue info;
    std::string error;
    ASSERT_TRUE(ParsePropertyListXml(kInfo, &info, &error)) << error;
    ASSERT_EQ(6u, info.Entries().size());
    const PlistValue* orientations = info.Find("UISupportedInterfaceOrientations");
    ASSERT_NE(nullptr, orientations);
    ASSERT_EQ(2u, orientations->Elements().size());
    EXPECT_EQ("UIInterfaceOrientationLandscapeLeft", orientations->Elements()[1].Text());
    EXPECT_EQ(2, info.Find("Olvex_LoadingActivityIndicatorStyle")->IntegerValue());
    EXPECT_TRUE(info.Find("UIStatusBarHidden")->BoolValue());
    EXPECT_EQ("c", info.Find("UIStatusBarHidden")->TypeCode());
    EXPECT_DOUBLE_EQ(0.5, info.Find("Ratio")->RealValue());
    // Keys are looked up by their decoded text: &amp; and &lt; in the file have become & and <.
    ASSERT_NE(nullptr, info.Find("Name & <title>"));
    EXPECT_EQ("", info.Find("Name & <title>")->Text());
    EXPECT_EQ(PlistValue::Kind::Dictionary, info.Find("Empty")->GetKind());

    // What the writer makes reads back as the same value.
    std::string written;
    ASSERT_TRUE(WritePropertyListXml(info, &written));
    PlistValue again;
    ASSERT_TRUE(ParsePropertyListXml(written, &again, &error)) << error << "\n" << written;
    EXPECT_EQ(info, again);
    // A data value has no written form here, and one inside an array makes the whole write fail.
    EXPECT_FALSE(WritePropertyListXml(PlistValue::MakeArray({PlistValue::MakeData("x")}), &written));
}

TEST(PropertyListXml, BadInputFailsWholeAndSaysWhere)
{
    // Nests arrays one level past the limit. The expected message below spells that limit as 32,
    // so it has to change along with kPropertyListMaxDepth.
    std::string deep;
    for (int i = 0; i < kPropertyListMaxDepth + 1; ++i)
        deep += "<array>";
    for (int i = 0; i < kPropertyListMaxDepth + 1; ++i)
        deep += "</array>";
    struct Case
    {
        std::string text;
        const char* error;
    };
    // Each error is matched as a part of the message. Where the text names no byte, the separate
    // check for " at byte " still demands a position.
    const Case cases[] = {
        {"", "expected a tag at byte 0"},
        {"just some words", "expected a tag at byte 0"},
        {"{\"json\": 1}", "expected a tag at byte 0"},
        {"<plist><dict><key>a</key><integer>12x</integer></dict></plist>", "<integer> \"12x\" is not an integer"},
        {"<plist><dict><key>a</key><real>fast</real></dict></plist>", "<real> \"fast\" is not a number"},
        {"<plist><dict><string>no key</string></dict></plist>", "expected <key> in <dict>"},
        {"<plist><dict><key>a</key><date>2001</date></dict></plist>", "unsupported element <date>"},
        {"<plist><array><string>a</array></plist>", "expected </string>"},
        {"<plist><string>a &nbsp; b</string></plist>", "an unknown character entity"},
        {"<plist><dict><key>a</key><string>b</string>", "expected a tag"},
        {"<plist><string>a</string></plist><string>b</string>", "text after the property list"},
        {"<plist><string>a</string", "unterminated tag"},
        {"<!-- never closed", "unterminated markup"},
        {"<plist>" + deep + "</plist>", "nesting deeper than 32"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Preset so that a partial result would show. In the "text after the property list" case a
        // complete string "a" has been read before the failure, and even that must not reach out.
        PlistValue out = PlistValue::MakeString("untouched");
        std::string error;
        EXPECT_FALSE(ParsePropertyListXml(c.text, &out, &error));
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        EXPECT_NE(std::string::npos, error.find(" at byte ")) << error;
        EXPECT_EQ("untouched", out.Text());
    }
}

// Makes a test folder the main bundle for the length of one test.
class BundleInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Info.plist lives in Data, so the folder has to be there before WriteInfo.
        mkdir((folder / "Data").c_str(), 0755);
        SetMainBundlePath(folder.Path());
        ForgetMainBundleInfo();
    }
    // The bundle path and the kept dictionary outlive the fixture, so both are reset before folder
    // is destroyed and later tests start without them.
    void TearDown() override
    {
        SetMainBundlePath("");
        ForgetMainBundleInfo();
    }
    // Replaces the file only; a dictionary that was already read stays in use until
    // ForgetMainBundleInfo.
    void WriteInfo(const std::string& text) { folder.Write("Data/Info.plist", text); }

    FileTestFolder folder;
};

TEST_F(BundleInfoTest, TypedReadsOfTheDataFoldersFile)
{
    WriteInfo(kInfo);
    LogCapture log;
    EXPECT_EQ(2, BundleInfoInteger("Olvex_LoadingActivityIndicatorStyle", -1));
    // An absent key gives the fallback silently, unlike a key of the wrong kind.
    EXPECT_EQ(-1, BundleInfoInteger("Absent", -1));
    EXPECT_TRUE(BundleInfoBool("UIStatusBarHidden", false));
    EXPECT_EQ((std::vector<std::string>{"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}),
              BundleInfoStringArray("UISupportedInterfaceOrientations"));
    // Has to come before the wrong-kind reads below, which do write to the log.
    EXPECT_EQ("", log.All()) << "good keys are read without a report";

    // A key of the wrong kind answers the fallback and is named.
    EXPECT_EQ(7, BundleInfoInteger("UISupportedInterfaceOrientations", 7));
    EXPECT_NE(std::string::npos, log.All().find("Info.plist key UISupportedInterfaceOrientations is not a number"));
    // The integer 2 is not turned into the text "2"; the caller gets its fallback.
    EXPECT_EQ("x", BundleInfoString("Olvex_LoadingActivityIndicatorStyle", "x"));
    EXPECT_NE(std::string::npos, log.All().find("Info.plist key Olvex_LoadingActivityIndicatorStyle is not a string"));
}

TEST_F(BundleInfoTest, AMissingFileHasNoKeysAndABadOneIsIgnoredAndReported)
{
    {
        LogCapture log;
        // SetUp made Data but wrote no Info.plist into it.
        EXPECT_TRUE(MainBundleInfo().Entries().empty());
        EXPECT_EQ("", log.All()) << "no file is no fault";
    }
    struct Case
    {
        const char* text;
        const char* report;
    };
    // The first text fails in the parser, whose own message is passed on in brackets. The second
    // parses well, but an array at the root has no keys to look up.
    const Case cases[] = {
        {"not a property list", "The bundle's Info.plist is ignored: it is not a property list (expected a tag at byte 0)"},
        {"<plist><array/></plist>", "The bundle's Info.plist is ignored: its root is not a dictionary"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteInfo(c.text);
        // Drops the result of the previous read, be it the missing file or the case before;
        // otherwise the new text would not be looked at.
        ForgetMainBundleInfo();
        LogCapture log;
        EXPECT_EQ(-1, BundleInfoInteger("Olvex_LoadingActivityIndicatorStyle", -1));
        // The second read shows that a failed load is remembered too: parsing again would log the
        // report twice.
        EXPECT_EQ(-1, BundleInfoInteger("Olvex_LoadingActivityIndicatorStyle", -1));
        EXPECT_NE(std::string::npos, log.All().find(c.report)) << log.All();
        // The first and last places where the report is found are the same, so it occurs once. The
        // log capture is new for each case, which keeps earlier reports out.
        EXPECT_EQ(log.All().find(c.report), log.All().rfind(c.report)) << "reported once";
    }
}
