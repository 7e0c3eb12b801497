// The scripting manager: images by assembly name, the built-in types and what is missing, the
// class-id table, the script set and the stored form.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(ScriptingManager, ImagesFollowTheNamesAndMissingOnesStayNull)
{
    EntryLog reports;
    ScopedScriptingManager manager({"OlvexEngine.dll", "", "Missing.dll", "Assembly - Game.dll"});
    ASSERT_EQ(manager->ImageCount(), 4);
    EXPECT_EQ(manager->ImageAt(0), rt::FindImage("OlvexEngine.dll"));
    EXPECT_EQ(manager->ImageAt(1), nullptr) << "an empty name keeps a null image at its index";
    EXPECT_EQ(manager->ImageAt(2), nullptr) << "an assembly that cannot be opened";
    EXPECT_EQ(manager->ImageAt(3), rt::FindImage("Assembly - Game.dll"));
    EXPECT_EQ(manager->AssemblyIndexOfImage(rt::FindImage("Assembly - Game.dll")), 3);
    EXPECT_EQ(manager->AssemblyIndexOfImage(nullptr), -1);
}

TEST(ScriptingManager, MissingBuiltinsAreReportedAndStartUpGoesOn)
{
    EntryLog reports;
    ScopedScriptingManager manager;
    const BuiltinManagedTypes& builtins = manager->Builtins();
    EXPECT_EQ(reports.Count("Unable to find type [OlvexEngine.dll]OlvexEngine.Camera"), 1);
    EXPECT_EQ(reports.Count("Unable to find type [OlvexEngine.dll]OlvexEngine.SocialPlatforms.GameCenter.GcScoreData"),
              0)
        << "the social platform is not in this build: its classes are not looked up";
    EXPECT_EQ(reports.Count("Unable to find method DoSendMouseEvents in [OlvexEngine.dll]OlvexEngine.SendMouseEvents"),
              1)
        << "the method name comes first";
    EXPECT_EQ(reports.Count("Unable to find type [OlvexEngine.dll]OlvexEngine.Vector2"), 0) << "optional: silent";
    EXPECT_EQ(reports.Count("Script Class SerializePrivateVariables couldn't be found!"), 1);
    EXPECT_EQ(reports.Count("FormerlySerializedAsAttribute"), 0);
    EXPECT_EQ(builtins.camera, nullptr);
    EXPECT_EQ(builtins.scriptBehaviour, rt::ClassOf<OlvexEngine::ScriptBehaviour>());
    EXPECT_EQ(builtins.systemString, rt::String::StaticClass());
    EXPECT_FALSE(builtins.moveNext.IsNull());
    EXPECT_EQ(builtins.engineImage, rt::FindImage("OlvexEngine.dll"));
    EXPECT_EQ(builtins.floatSingleArray, rt::ArrayClassOf(rt::ClassOf<float>()));
    // Everything after the resolution still ran.
    EXPECT_GT(manager->ClassIDTableSize(), kClassID_ScriptAssemblyManager);
}

// Declares areas present for a scope and restores what was declared before.
class ScopedAreas
{
public:
    explicit ScopedAreas(const std::vector<ManagedApiArea>& areas)
    {
        for (int i = 0; i < static_cast<int>(ManagedApiArea::Count); ++i)
            m_Before[i] = ManagedApiAreaPresent(static_cast<ManagedApiArea>(i));
        for (ManagedApiArea area : areas)
            SetManagedApiAreaPresent(area, true);
    }
    ~ScopedAreas()
    {
        for (int i = 0; i < static_cast<int>(ManagedApiArea::Count); ++i)
            SetManagedApiAreaPresent(static_cast<ManagedApiArea>(i), m_Before[i]);
    }

private:
    bool m_Before[static_cast<int>(ManagedApiArea::Count)] = {};
};

TEST(ScriptingManager, AnAbsentAreasMembersAreNotLookedUpAndOneLineNamesTheAbsentAreas)
{
    const std::string gcScoreMissing =
        "Unable to find type [OlvexEngine.dll]OlvexEngine.SocialPlatforms.GameCenter.GcScoreData";
    const std::string everyArea = "animation, animator and director, lighting, immediate-mode GUI, peer networking, social platform, "
                                  "asset bundles, asset cache, terrain, procedural materials, navigation";
    struct Case
    {
        const char* what;
        std::vector<ManagedApiArea> present;
        int gcScoreReports;          // a required class of the social platform, linked in no program
        bool stateMachineFound;      // the test's StateMachineBehaviour stand-in, an animator class
        const char* line;            // the start-up line, or null for none
    };
    const std::string withoutSocial = "animation, animator and director, lighting, immediate-mode GUI, peer networking, asset bundles, "
                                      "asset cache, terrain, procedural materials, navigation";
    const std::string onlyCache = "asset cache";
    const Case cases[] = {
        {"no area declared", {}, 0, false, everyArea.c_str()},
        {"the social platform declared", {ManagedApiArea::SocialPlatform}, 1, false, withoutSocial.c_str()},
        {"every area but the asset cache",
         {ManagedApiArea::Animation, ManagedApiArea::Animator, ManagedApiArea::Lighting, ManagedApiArea::ImmediateGUI,
          ManagedApiArea::PeerNetworking, ManagedApiArea::SocialPlatform, ManagedApiArea::AssetBundles,
          ManagedApiArea::Terrain, ManagedApiArea::Procedural, ManagedApiArea::Navigation},
         1, true, onlyCache.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedAreas areas(c.present);
        EntryLog setUp;
        ScopedScriptingManager manager;
        // One waking of the manager, observed alone.
        EntryLog reports;
        LogCapture console;
        manager->AwakeAfterLoad(0);
        const BuiltinManagedTypes& builtins = manager->Builtins();
        EXPECT_EQ(reports.Count(gcScoreMissing), c.gcScoreReports);
        EXPECT_EQ(builtins.gcScoreData, nullptr);
        EXPECT_EQ(builtins.stateMachineBehaviour != nullptr, c.stateMachineFound);
        EXPECT_EQ(reports.Count("Unable to find type [OlvexEngine.dll]OlvexEngine.Rendering.ReflectionProbeBlendInfo"),
                  ManagedApiAreaPresent(ManagedApiArea::Lighting) ? 1 : 0);
        // The line is information on the console, never a report.
        EXPECT_EQ(reports.Count("not in this build"), 0);
        std::vector<std::string> lines;
        for (const CapturedLine& line : console.Lines())
            if (line.text.find("not in this build") != std::string::npos)
                lines.push_back(line.text);
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, (std::vector<std::string>{std::string("Managed API areas not in this build (not looked up): ") +
                                                       c.line + "\n"}));
    }
    {
        ScopedAreas all({ManagedApiArea::Animation, ManagedApiArea::Animator, ManagedApiArea::Lighting, ManagedApiArea::ImmediateGUI,
                         ManagedApiArea::PeerNetworking, ManagedApiArea::SocialPlatform, ManagedApiArea::AssetBundles,
                         ManagedApiArea::AssetCache, ManagedApiArea::Terrain, ManagedApiArea::Procedural,
                         ManagedApiArea::Navigation});
        EXPECT_EQ(AbsentManagedApiAreas(), "") << "every area present: no line";
        EntryLog reports;
        LogCapture console;
        ScopedScriptingManager manager;
        EXPECT_EQ(console.All().find("not in this build"), std::string::npos);
    }
    SetManagedApiAreaPresent(ManagedApiArea::Core, false);
    EXPECT_TRUE(ManagedApiAreaPresent(ManagedApiArea::Core)) << "the built areas cannot be declared absent";
}

TEST(ScriptingManager, ClassIDsMapToTheNearestManagedBase)
{
    EntryLog reports;
    ScopedScriptingManager manager;
    const ScriptClass behaviour = rt::ClassOf<OlvexEngine::Behaviour>();
    struct Case
    {
        int classID;
        ScriptClass expected;
        const char* what;
    };
    const Case cases[] = {
        {kClassID_Behaviour, behaviour, "its own"},
        {kClassID_ScriptBehaviour, rt::ClassOf<OlvexEngine::ScriptBehaviour>(), "its own"},
        {kClassID_Camera, behaviour, "no managed Camera: its base Behaviour"},
        {kClassID_Transform, rt::ClassOf<OlvexEngine::Transform>(), "its own"},
        {kClassID_TextAsset, rt::ClassOf<OlvexEngine::Object>(), "no managed TextAsset: the chain ends at Object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->ClassForClassID(c.classID), c.expected) << c.what;
    EXPECT_EQ(manager->ClassIDForClass(behaviour), kClassID_Behaviour) << "Camera does not enter the reverse index";
    EXPECT_EQ(manager->ClassIDForClass(rt::ClassOf<OlvexEngine::Component>()), kClassID_Component);
    EXPECT_EQ(manager->ClassIDForClass(rt::String::StaticClass()), -1);
}

TEST(ScriptingManager, StoredFormRoundTripsNamesAndScripts)
{
    EntryLog reports;
    ScopedScriptingManager manager({"OlvexEngine.dll", "Assembly - Game.dll"});
    ScriptAsset* script = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    manager->AddScript(script);
    manager->AddScript(script);
    ASSERT_EQ(manager->Scripts().size(), 1u) << "no duplicates";

    dynamic_array<uint8_t> bytes = WriteDirect(manager.get());
    ScriptAssemblyManager* copy = NewEngineObject<ScriptAssemblyManager>(2, kMemBaseObject);
    ReadStreamed<DirectReadSerializer>(bytes, *copy);
    EXPECT_EQ(copy->m_AssemblyNames, (std::vector<std::string>{"OlvexEngine.dll", "Assembly - Game.dll"}));
    ASSERT_EQ(copy->Scripts().size(), 1u);
    EXPECT_EQ(copy->Scripts()[0].GetInstanceID(), script->GetInstanceID());

    TypeTree tree;
    GenerateTypeTreeOf(*copy, "ScriptAssemblyManager", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    ASSERT_FALSE(tree.Root().FindChildByPath("m_Scripts").IsNull());
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Scripts").GetTypeName(), "set");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_AssemblyNames").GetTypeName(), "vector");

    // A deleted script drops out of the set on the next lookup.
    script->m_ClassName = "Gone";
    EXPECT_EQ(manager->FindScriptByClassName("Gone"), script);
    DestroyObjectNow(script);
    EXPECT_EQ(manager->FindScriptByClassName("Gone"), nullptr);
    EXPECT_TRUE(manager->Scripts().empty());
    DestroyObjectNow(copy);
}
} // namespace
