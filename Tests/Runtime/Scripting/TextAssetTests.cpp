// Text and script assets in their stored forms: bytes with NULs, the old assembly identifier.

#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A script asset as version 1 stored it: the assembly as an identifier text.
struct OldScriptAsset
{
    std::string m_Name = "Old";
    int32_t m_ExecutionOrder = 7;
    std::string m_ClassName = "Spinner";
    std::string m_Namespace = "Kept";
    // The one field without a default: each case of the translation test sets it before
    // converting.
    std::string m_AssemblyIdentifier;
    bool m_IsEditorScript = false;

    // Gives the old layout the type name of the real asset, so its data passes for a stored
    // ScriptAsset.
    static const char* GetTypeString() { return "ScriptAsset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current form reports version 4 in its type tree, so data written with 1 is
        // recognisable as the older layout.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier");
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
    }
};

TEST(TextAsset, BytesWithNulsRoundTrip)
{
    TextAsset* asset = NewEngineObject<TextAsset>(0, kMemBaseObject);
    // The length of 7 has to be given: built from the literal alone, the string would end at the
    // first NUL and hold only "a". The last byte, 0xff, is not valid UTF-8 either, so the bytes
    // must pass through unchanged.
    const std::string bytes("a\0b\0\0c\xff", 7);
    EXPECT_TRUE(asset->SetScriptTextDefault(bytes));
    asset->SetPathName("Assets/blob.bytes");
    dynamic_array<uint8_t> stored = WriteDirect(*asset);
    TextAsset* copy = NewEngineObject<TextAsset>(0, kMemBaseObject);
    ReadStreamed<DirectReadSerializer>(stored, *copy);
    EXPECT_EQ(copy->GetScriptText(), bytes);
    EXPECT_EQ(copy->GetPathName(), "Assets/blob.bytes");
    // Compares addresses, not text: both objects have to return a reference to the same string,
    // while the next check covers its content.
    EXPECT_EQ(&asset->DeclaredName(), &copy->DeclaredName()) << "one shared empty name";
    EXPECT_EQ(asset->DeclaredName(), "");
    DestroyObjectNow(asset);
    DestroyObjectNow(copy);
}

TEST(ScriptAsset, OldAssemblyIdentifiersAreTranslated)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* namespaze;
    };
    // The two Olvex identifiers yield a fixed assembly and replace the stored namespace. "Game"
    // goes into the pattern "Assembly - Game.dll" and leaves the namespace as stored, hence
    // "Kept".
    const Case cases[] = {
        {"Olvex Engine Special", "OlvexEngine.dll", "OlvexEngine"},
        {"Olvex Editor Special", "OlvexEditor.dll", "OlvexEditor"},
        {"Game", "Assembly - Game.dll", "Kept"},
    };
    for (const Case& c : cases)
    {
        OldScriptAsset old;
        old.m_AssemblyIdentifier = c.identifier;
        // A new object for each case, so no assembly or namespace from the previous conversion can
        // satisfy the checks.
        ScriptAsset* script = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
        Convert(old, *script);
        EXPECT_EQ(script->m_AssemblyName, c.assembly) << c.identifier;
        EXPECT_EQ(script->m_Namespace, c.namespaze) << c.identifier;
        EXPECT_EQ(script->m_ClassName, "Spinner");
        EXPECT_EQ(script->m_ExecutionOrder, 7);
        EXPECT_EQ(std::string(script->GetObjectName()), "Old");
        DestroyObjectNow(script);
    }
}

TEST(ScriptAsset, CurrentFormRoundTripsAndNamesItsClass)
{
    ScriptAsset* script = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    script->m_ExecutionOrder = -100;
    // One odd byte away from the start shows a hash that was dropped or stored at a shifted place.
    script->m_PropertiesHash.bytes[3] = 0xAB;
    script->m_ClassName = "Spinner";
    // With an empty namespace the full class name has to be the bare "Spinner", without a leading
    // separator.
    script->m_Namespace = "";
    script->m_AssemblyName = "Assembly - Game.dll";
    script->m_IsEditorScript = true;
    ScriptAsset* copy = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    ReadStreamed<DirectReadSerializer>(WriteDirect(*script), *copy);
    EXPECT_EQ(copy->m_ExecutionOrder, -100);
    EXPECT_EQ(copy->m_PropertiesHash.bytes[3], 0xAB);
    EXPECT_EQ(copy->m_AssemblyName, "Assembly - Game.dll");
    EXPECT_TRUE(copy->m_IsEditorScript);
    EXPECT_EQ(copy->FullClassName(), "Spinner");
    EXPECT_EQ(copy->DeclaredName(), "Spinner");
    EXPECT_EQ(copy->ScriptKind(), -1) << "no cache before the class is resolved";

    TypeTree tree;
    // The tree is built from the copy, so it describes the current layout: version 4, with the
    // hash as a Hash128 node of its own.
    GenerateTypeTreeOf(*copy, "ScriptAsset", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_PropertiesHash").GetTypeName(), "Hash128");
    DestroyObjectNow(script);
    DestroyObjectNow(copy);
}
} // namespace
