/*
 * Lets engine messages reach the test probe and gives sound tests a known starting point. The
 * registration binds the probe's handlers to their message names, so a message sent by name ends
 * up in the shared list of heard messages. The sound preparation starts recording, resets the
 * static sound state and then creates a native clip, handing back its managed wrapper.
 */
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/ModuleInterfaces.h"

OLX_REGISTER_NAMED(toolkit_test::MessageProbe, "MessageProbe", "Tests", "Assembly - Game.dll")
{
    c.method("OnHover", &toolkit_test::MessageProbe::OnHover);
    c.method("OnPress", &toolkit_test::MessageProbe::OnPress);
    c.method("OnSelect", &toolkit_test::MessageProbe::OnSelect);
    c.method("OnClick", &toolkit_test::MessageProbe::OnClick);
    c.method("OnDrag", &toolkit_test::MessageProbe::OnDrag);
    c.method("OnDrop", &toolkit_test::MessageProbe::OnDrop);
    c.method("OnScroll", &toolkit_test::MessageProbe::OnScroll);
    c.method("OnConfirm", &toolkit_test::MessageProbe::OnConfirm);
    c.method("Ping", &toolkit_test::MessageProbe::Ping);
    c.method("Done", &toolkit_test::MessageProbe::Done);
}

namespace toolkit_test
{
rt::Ref<OlvexEngine::AudioClip> PrepareInterfaceSounds(const GO& ears, std::vector<InstanceID>& made)
{
    RecordSounds();
    UITools::soundListener = nullptr;
    UITools::lastClip = nullptr;
    UITools::volumeLoaded = false;
    UITools::effectsVolume = 1.0f;
    ears->AddComponent<OlvexEngine::AudioListener>();
    auto* native = CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The instance id, not the pointer, is noted, so the fixture can find the native object at
    // cleanup.
    made.push_back(native->GetInstanceID());
    return rt::Ref<OlvexEngine::AudioClip>(rt::Cast<OlvexEngine::AudioClip>(ManagedWrapperOf(native)));
}
} // namespace toolkit_test
