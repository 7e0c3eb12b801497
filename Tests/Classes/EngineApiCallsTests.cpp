// The managed API classes of the engine as the client links them: every internal call they bind
// has a native among the client's registrations, and the ones whose natives live in the shell
// (preferences, device facts) reach the real store and the shell's answers.

#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Olvex/EngineAreaClasses.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/Olvex/System/SystemInfoInternalCalls.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace OlvexEngine;

// The shell's families are added to the list first and the list is run second; the other way round
// the run would not include them. Tests that need the natives each call this themselves, so none
// depends on another having run before it.
void RegisterClientCalls()
{
    AddEngineAreaInternalCalls();
    RegisterAllInternalCalls();
}

// Turns a managed string into UTF-8 so that a mismatch prints readable text. The reference still
// owns the string; only its raw pointer is lent for the conversion.
std::string Text(const rt::Ref<rt::String>& text)
{
    return rt::StringToUtf8(text.get());
}

TEST(EngineApiCalls, EveryCallOfTheseClassesHasANativeInTheClient)
{
    // The order matters: the scripting engine exists before classes are published into it, and the
    // natives are registered before the bindings are checked.
    EnsureScriptingEngine();
    PublishEngineApiClasses();
    RegisterClientCalls();
    EntryLog log;
    // Each prefix ends in "::", so it matches one whole class name: "OlvexEngine.Time::" does not
    // match a class whose name merely starts with Time. The same list serves the count and the
    // check for missing natives.
    const char* const classes[] = {
        "OlvexEngine.Application::", "OlvexEngine.Time::", "OlvexEngine.Input::", "OlvexEngine.Random::",
        "OlvexEngine.Debug::", "OlvexEngine.PlayerPrefs::", "OlvexEngine.SystemInfo::", "OlvexEngine.LayerMask::",
        "OlvexEngine.Coroutine::", "OlvexEngine.AsyncOperation::", "OlvexEngine.ScriptableObject::",
        "OlvexEngine.UnhandledExceptionHandler::", "OlvexEngine.Quaternion::", "OlvexEngine.Vector3::",
        "OlvexEngine.Matrix4x4::", "OlvexEngine.Bounds::", "OlvexEngine.Mathf::", "OlvexEngine.AnimationCurve::",
        "OlvexEngine.Gradient::", "OlvexEngine.Rendering.SphericalHarmonicsL2::", "OlvexEngine.CullingGroup::",
        "OlvexEngine.WWW::", "OlvexEngine.Resources::", "OlvexEngine.ResourceRequest::",
        "OlvexEngine.PasswordStore::", "OlvexEngine.ClientSettings::",
    };
    int bound = 0;
    // Searching backwards from position 0 can only match at position 0, so rfind works here as a
    // "starts with" test. No prefix begins another one, so a slot is counted at most once.
    for (const InternalCallSlot* slot : InternalCallSlots())
        for (const char* prefix : classes)
            bound += std::string(slot->Signature()).rfind(prefix, 0) == 0 ? 1 : 0;
    // Without this floor the test could pass for the wrong reason: if no slots were linked,
    // nothing could be reported missing either.
    EXPECT_GT(bound, 70) << "the classes' slots are linked";
    // The check may name calls of other classes too; only names under the listed prefixes fail the
    // test, each with its full signature.
    for (const std::string& missing : CheckInternalCallBindings())
        for (const char* prefix : classes)
            EXPECT_NE(missing.rfind(prefix, 0), 0u) << missing;
}

// What the scripting manager looks up when it wakes, with the classes the client publishes: every
// built-in member of the areas in this build is found, nothing is reported missing, and the
// members of the absent areas stay unresolved.
TEST(EngineApiCalls, StartUpFindsEveryBuiltInTypeOfTheAreasInThisBuild)
{
    EnsureScriptingEngine();
    // Publishing comes before the manager is made, because the manager looks the classes up as it
    // starts.
    PublishEngineAreaClasses();
    EntryLog log;
    ScopedScriptingManager manager({"OlvexEngine.dll", "Assembly - Game.dll"});
    // Recording starts after the classes are published and before the manager exists, so the
    // entries here come from its start. Each one is its own failure, so a single run shows them
    // all.
    for (const LoggedEntry& entry : log.entries)
        ADD_FAILURE() << "start-up reported: " << entry.message;
    const BuiltinManagedTypes& b = manager->Builtins();
    const std::pair<const char*, ScriptClass> found[] = {
        {"Resolution", b.resolution},
        {"Particle", b.particle},
        {"SerializeField", b.serializeField},
        {"ISerializationCallbackReceiver", b.iSerializationCallbackReceiver},
        {"AnimationCurve", b.animationCurve},
        {"Keyframe", b.keyframe},
        {"BoneWeight", b.boneWeight},
        {"ResourceRequest", b.resourceRequest},
        {"AssemblyIsEditorAssembly", b.assemblyIsEditorAssembly},
        {"Gradient", b.gradient},
        {"GradientColorKey", b.gradientColorKey},
        {"GradientAlphaKey", b.gradientAlphaKey},
        {"SphericalHarmonicsL2", b.sphericalHarmonicsL2},
        {"SerializePrivateVariables", b.serializePrivateVariables},
        {"IList", b.iList},
        {"IDictionary", b.iDictionary},
        {"RectOffset", b.rectOffset},
        {"GUIStyle", b.guiStyle},
        {"WWW", b.www},
    };
    // The name is compared as well as the pointer, so a field filled with the wrong class is
    // caught: AnimationCurve stored in the keyframe field would not be null but would fail the
    // name check.
    for (const auto& [name, klass] : found)
    {
        // This has to stop the test, since the next line reads through the pointer.
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_STREQ(klass->name, name);
    }
    const std::pair<const char*, ScriptMethod> methods[] = {
        {"OnBeforeSerialize", b.onBeforeSerialize},
        {"OnAfterDeserialize", b.onAfterDeserialize},
        {"Dispose", b.dispose},
        {"SendEvents", b.cullingGroupSendEvents},
    };
    // For methods only presence is checked; the text beside each one is just the label shown on
    // failure.
    for (const auto& [name, method] : methods)
        EXPECT_FALSE(method.IsNull()) << name;
    // Areas not in this build: not looked up, whatever the program links.
    EXPECT_EQ(b.stateMachineBehaviour, nullptr);
    EXPECT_EQ(b.gameCenterPlatform, nullptr);
    EXPECT_EQ(b.assetBundleRequest, nullptr);
    // The immediate-mode GUI's classes are in this build: its entry points are found.
    EXPECT_FALSE(b.beginGUI.IsNull());
}

TEST(EngineApiCalls, PreferencesFromScriptShareKeysAcrossAtSignsAndKeepTheirKinds)
{
    EnsureScriptingEngine();
    RegisterClientCalls();
    FileTestFolder folder;
    // The folder is declared before the store, so it exists when the store gets its path and
    // outlives it when the test ends.
    UserDefaults store{folder / "Defaults"};
    SetPlayerPrefsStore(&store);
    PlayerPrefs::SetInt(rt::NewStringUtf8("seat@table"), 3);
    // "seat@table" and "seat_table" name the same stored value, so script keys that differ only in
    // this character overwrite each other.
    EXPECT_EQ(PlayerPrefs::GetInt(rt::NewStringUtf8("seat_table")), 3) << "one preference";
    EXPECT_TRUE(PlayerPrefs::HasKey(rt::NewStringUtf8("seat@table")));
    // The fallback of -1 differs from both 0 and the stored 3, so the result shows that the
    // fallback was used and the int was not converted.
    EXPECT_EQ(PlayerPrefs::GetFloat(rt::NewStringUtf8("seat_table"), -1.0f), -1.0f) << "an int is no float";
    PlayerPrefs::SetFloat(rt::NewStringUtf8("volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt(rt::NewStringUtf8("volume"), -2), -2) << "a float is no int";
    EXPECT_EQ(Text(PlayerPrefs::GetString(rt::NewStringUtf8("missing"))), "");
    // Deleting under one spelling must remove the value for the other as well.
    PlayerPrefs::DeleteKey(rt::NewStringUtf8("seat_table"));
    EXPECT_FALSE(PlayerPrefs::HasKey(rt::NewStringUtf8("seat@table")));
    // The store is a local object, so the global pointer to it is cleared before it goes away.
    SetPlayerPrefsStore(nullptr);
}

TEST(EngineApiCalls, SystemInfoAnswersWithTheShellsAndTheDevicesTexts)
{
    EnsureScriptingEngine();
    RegisterClientCalls();
    // The reset comes before the model is set, and another one ends the test so that its state is
    // not handed on.
    ResetShellSystemInfo();
    SetDeviceModelIdentifierForTesting("iPhone5,2");
    EXPECT_EQ(Text(SystemInfo::get_deviceModel()), "iPhone5,2");
    // The system name and version may be null, and a std::string must not be built from null, so
    // null counts as empty text. The space is always there: with both null the expected text is "
    // ".
    EXPECT_EQ(Text(SystemInfo::get_operatingSystem()),
              std::string(DeviceSystemName() ? DeviceSystemName() : "") + " " +
                  (DeviceSystemVersion() ? DeviceSystemVersion() : ""));
    EXPECT_EQ(Text(SystemInfo::get_deviceUniqueIdentifier()), DeviceUniqueIdentifier());
    // The expected values are read from the current capabilities and not written out, so the test
    // holds on whatever graphics device it runs on.
    EXPECT_EQ(Text(SystemInfo::get_graphicsDeviceVersion()), GetGraphicsCaps().versionString);
    EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), GetGraphicsCaps().shaderLevel);
    ResetShellSystemInfo();
}
} // namespace
