// The built-in skin as the data writer stores it: read back from the file into a new skin, its 20
// styles keep their names and their look.

#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"
#include "Tests/Runtime/ImmediateGUI/Managed/ManagedGUITestSupport.h"
#include "Tests/Runtime/Persistence/LocalIdentifierBridge.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tools/DataWriter/GUISkinAsset.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <set>

using namespace OlvexEngine;

namespace
{
// The skin's script reference answers the script asset every GUISkin behaviour of this process uses.
class ScriptOnlyBridge : public TranslatingBridge
{
public:
    // Stays 0, which resolves to no object, until the test has a behaviour to take the script's id
    // from.
    InstanceID script = 0;
    InstanceID Translate(const LocalSerializedObjectIdentifier& identifier) override
    {
        // A reference within the file to anything but the skin itself is taken as the script
        // reference. References to other files, and to the skin, resolve to 0.
        return identifier.m_FileID == 0 && identifier.m_PathID != kBuiltinGUISkinLocalIdentifier ? script : 0;
    }
};

struct SkinFile : SerializedFileTest
{
    // Defining the body makes the fixture a concrete type, so the test can hold one as a plain
    // object. GoogleTest doesn't run it then, which is why SetUp and TearDown are called by hand.
    void TestBody() override {}
    using SerializedFileTest::file;
    using SerializedFileTest::Open;
    using SerializedFileTest::SetUp;
    using SerializedFileTest::TearDown;
};
} // namespace

TEST(GUISkinAsset, TheStoredSkinReadsBackWithItsTwentyNamedStylesAndTheirLook)
{
    EnsureGUIEngine();
    ObjectFileBuilder builder(15, false, true);
    std::string error;
    ASSERT_TRUE(AddBuiltinGUISkin(builder, &error)) << error;
    const std::vector<uint8_t> image = builder.Build(&error);
    ASSERT_FALSE(image.empty()) << error;

    SkinFile files;
    files.SetUp();
    ASSERT_EQ(files.Open(image), 0);
    auto* read = static_cast<::ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    // The class is set before reading, so that the behaviour has a GUISkin instance for the stored
    // fields to go into, and so that ScriptID below names that class's script.
    read->SetClass(GUISkin::StaticClass(), nullptr);
    ScriptOnlyBridge bridge;
    bridge.script = read->ScriptID();
    const TypeTree* tree = nullptr;
    bool converted = false;
    LogCapture log;
    files.file->ReadObject(kBuiltinGUISkinLocalIdentifier, 1, true, &tree, &converted, *read);
    // The file can go now: the checks below look only at the object that was read.
    files.TearDown();
    // The capture began just before the read, so any warning about a missing or mismatched field
    // would show up here.
    EXPECT_EQ(log.All(), "");
    EXPECT_STREQ(read->GetObjectName(), "GameSkin");
    rt::Ref<GUISkin> skin(rt::CastObject<GUISkin>(read->Instance()));
    ASSERT_TRUE(skin);
    // Builds the name table from the slots that were read; the lookup by name at the end relies on
    // it.
    skin->Refresh();

    std::set<const ::GUIStyle*> distinct;
    for (int slot = 1; slot <= GUISkin::kBuiltinStyleCount; ++slot)
    {
        ASSERT_TRUE(skin->GetSlot(slot)) << slot;
        const ::GUIStyle& style = *skin->GetSlot(slot)->Native();
        // The address of the native record identifies the style, so two slots sharing one record
        // would make the set smaller than twenty.
        distinct.insert(&style);
        EXPECT_EQ(style.m_Name, GUISkin::kBuiltinStyleNames[slot - 1]);
        // The two states differ, 0.9 against 1.0, so a read that filled both from one stored state
        // would fail.
        EXPECT_FLOAT_EQ(style.m_States[0].m_TextColor.r, 0.9f) << style.m_Name;
        EXPECT_FLOAT_EQ(style.m_States[1].m_TextColor.r, 1.0f) << style.m_Name;
    }
    EXPECT_EQ(distinct.size(), 20u);
    // A few looks by slot: the stored values, not a new style's defaults.
    struct Case
    {
        // Counted from 1, as GetSlot expects.
        int slot;
        ::RectOffset padding;
        int32_t alignment;
        bool wordWrap;
        // Nonzero only for slot 12, whose 15 shows that a stored height gets through.
        float fixedHeight;
    } cases[] = {
        {2, {6, 6, 3, 3}, 4, false, 0.0f},   // button
        {4, {2, 2, 3, 3}, 0, true, 0.0f},    // label
        {7, {8, 8, 18, 8}, 1, false, 0.0f},  // window
        {12, {0, 0, 0, 0}, 0, false, 15.0f}, // horizontal scrollbar
    };
    for (const Case& c : cases)
    {
        const ::GUIStyle& style = *skin->GetSlot(c.slot)->Native();
        // Adds the style's name to any failure below, since the loop runs the same checks for each
        // slot.
        SCOPED_TRACE(style.m_Name);
        EXPECT_EQ(style.m_Padding, c.padding);
        EXPECT_EQ(style.m_Alignment, c.alignment);
        EXPECT_EQ(style.m_WordWrap, c.wordWrap);
        EXPECT_FLOAT_EQ(style.m_FixedHeight, c.fixedHeight);
    }
    // The lookup has to return the slot's own object, not an equal copy.
    EXPECT_EQ(skin->LookupStyle(Str("Label")).get(), skin->GetSlot(4).get());
    // Destroyed last, because the skin and the style records used above belong to this behaviour's
    // instance.
    DestroyObjectNow(read);
}
