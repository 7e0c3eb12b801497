// The toolkit's scene-object, sound, file and text utilities.
#include "Game/UIToolkit/Core/UITools.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Core/ToolkitFiles.h"
#include "Game/UIToolkit/Core/ToolkitReflection.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"

#include <string>
#include <unordered_set>
#include <vector>

using namespace OlvexEngine;
namespace T = UIToolkitTexts;

// Gathers static helpers that act on scene objects, sounds, files, the clipboard and text. Most
// scene helpers test their arguments through Exists and do nothing for a missing object, while a
// few, such as SetSelfActive and TopmostObject, need a live one. Sound keeps state between calls:
// the volume is read once from the preferences, and PlayClip remembers its last clip, the time and
// the listener. File access goes through a platform test and a name test before a path is built.
// The colour and markup helpers at the end pass straight on to UITextLayout.
OLX_DEFINE_CLASS(UITools, "", rt::kGameImageName);

namespace
{
// Leaves the answer to the engine's own conversion and not to a plain pointer test, so the engine
// decides whether an object still counts as present.
bool Exists(const OlvexEngine::Object* object)
{
    return OlvexEngine::Object::op_Implicit(object);
}

// Places a new child the way every creation under a parent does: at the parent's origin,
// unrotated, unscaled, on the parent's layer.
void AttachUnder(GameObject* child, GameObject* parent)
{
    rt::Ref<Transform> t = child->get_transform();
    t->set_parent(parent->get_transform());
    // Local values are relative to the parent, so they are written after set_parent; written
    // before it, they could be changed by the move to the new parent.
    t->set_localPosition(Vector3(0, 0, 0));
    t->set_localRotation(Quaternion::Identity());
    t->set_localScale(Vector3(1, 1, 1));
    child->set_layer(parent->get_layer());
}

// A file name that stays inside the data folder: no separators, no parent steps.
bool IsPlainFileName(rt::String* fileName)
{
    if (fileName == nullptr || fileName->Length() == 0)
        return false;
    const std::u16string_view name = fileName->View();
    // Two dots are refused wherever they stand, so a harmless-looking name such as "save..1" is
    // turned down as well.
    return name.find(u'/') == std::u16string_view::npos && name.find(u'\\') == std::u16string_view::npos &&
           name.find(u"..") == std::u16string_view::npos;
}

// Only joins folder and name. SaveBytes and LoadBytes call IsPlainFileName first, and a new caller
// must do the same.
rt::Ref<rt::String> DataFilePath(rt::String* fileName)
{
    return rt::NewStringUtf8(rt::StringToUtf8(Application::get_persistentDataPath().get()) + T::kFileSeparator +
                             rt::StringToUtf8(fileName));
}

void RefuseFileName(rt::String* fileName)
{
    Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kUnsafeFileName + rt::StringToUtf8(fileName))));
}
} // namespace

// ---- Objects ----

rt::Ref<GameObject> UITools::InstantiateUnder(rt::Ref<GameObject> parent, rt::Ref<GameObject> prefab)
{
    rt::Ref<GameObject> made = OlvexEngine::Object::Instantiate<GameObject>(prefab);
    // Without a parent the copy stays where Instantiate put it, and it is returned all the same.
    if (Exists(made.get()) && Exists(parent.get()))
        AttachUnder(made.get(), parent.get());
    return made;
}

rt::Ref<GameObject> UITools::CreateChildObject(rt::Ref<GameObject> parent)
{
    rt::Ref<GameObject> made = rt::New<GameObject>();
    if (Exists(parent.get()))
        AttachUnder(made.get(), parent.get());
    return made;
}

// The flag is ignored; both overloads give the same result.
rt::Ref<GameObject> UITools::CreateChildObject(rt::Ref<GameObject> parent, bool)
{
    return CreateChildObject(parent);
}

// A Transform cannot be destroyed apart from its object, so it is exchanged for its GameObject
// first. That step has to precede the detaching below, which looks for a GameObject. Any other
// component is destroyed alone and its object stays.
void UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object> obj)
{
    if (!Exists(obj.get()))
        return;
    if (auto* t = rt::As<Transform>(obj.get()))
        obj = rt::Ref<OlvexEngine::Object>(t->get_gameObject().get());
    // Outside play mode there is no end of frame to wait for, so the object is destroyed on the
    // spot.
    if (!Application::get_isPlaying())
    {
        OlvexEngine::Object::DestroyImmediate(obj);
        return;
    }
    // Out of its parent's children at once, though the object itself goes at the end of the frame.
    if (auto* go = rt::As<GameObject>(obj.get()))
        go->get_transform()->set_parent(nullptr);
    OlvexEngine::Object::Destroy(obj);
}

// Chooses by editor and not by play mode, so in the editor the object goes at once even while
// playing. Unlike DestroyObjectSafe it passes obj on as it is, without detaching it.
void UITools::DestroyImmediateSafe(rt::Ref<OlvexEngine::Object> obj)
{
    if (!Exists(obj.get()))
        return;
    if (Application::get_isEditor())
        OlvexEngine::Object::DestroyImmediate(obj);
    else
        OlvexEngine::Object::Destroy(obj);
}

// ---- Activation ----

void UITools::SetActiveSafe3(rt::Ref<GameObject> go, bool state, bool compatibility)
{
    // The compatibility flag matters only when switching on; switching off touches just the
    // object's own state.
    if (!Exists(go.get()))
        return;
    if (state)
    {
        ActivateTree(go->get_transform(), compatibility);
        // Widgets that just became active find their panels at once.
        EnsurePanelsDeep(go->get_transform());
    }
    else
        DeactivateObject(go->get_transform());
}

// Switches on t and, with compatibility, also its children, provided that none of them is on by
// itself. With children A and B both off, both come on; with A on and B off, B stays off, since
// the mix is taken as intended.
void UITools::ActivateTree(rt::Ref<Transform> t, bool compatibility)
{
    t->get_gameObject()->SetActive(true);
    if (!compatibility)
        return;
    const int32_t count = t->get_childCount();
    // This scan must finish before the next loop switches anything on, or an active child found
    // late would no longer protect the ones before it.
    for (int32_t i = 0; i < count; ++i)
        if (t->GetChild(i)->get_gameObject()->get_activeSelf())
            return; // the hierarchy already uses per-object states
    // Children switched off together with their parent come back on as a whole.
    for (int32_t i = 0; i < count; ++i)
        ActivateTree(t->GetChild(i), true);
}

// Children need no visit: they become inactive in the hierarchy but keep their own flags, which
// take effect again when t comes back on.
void UITools::DeactivateObject(rt::Ref<Transform> t)
{
    t->get_gameObject()->SetActive(false);
}

void UITools::SetSelfActive(rt::Ref<GameObject> go, bool state)
{
    go->SetActive(state);
}

// The state of go itself is untouched. Children are switched on without compatibility, so
// grandchildren keep their own flags.
void UITools::SetChildrenActive(rt::Ref<GameObject> go, bool state)
{
    rt::Ref<Transform> t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        if (state)
            ActivateTree(t->GetChild(i), false);
        else
            DeactivateObject(t->GetChild(i));
    }
}

// An object that is on itself still gives false under an inactive parent; a missing one gives
// false too.
bool UITools::GetActive(GameObject* go)
{
    return Exists(go) && go->get_activeInHierarchy();
}

// A behaviour counts as active only if it is enabled and its object is active in the hierarchy.
bool UITools::GetActive(Behaviour* behaviour)
{
    return Exists(behaviour) && behaviour->get_enabled() && behaviour->get_gameObject()->get_activeInHierarchy();
}

// ---- Layers and hierarchy ----

void UITools::SetLayerDeep(rt::Ref<GameObject> go, int32_t layer)
{
    go->set_layer(layer);
    SetChildLayersDeep(go->get_transform(), layer);
}

// Changes everything below t but not t itself, which SetLayerDeep handles before calling. The walk
// follows transforms, so inactive children are included.
void UITools::SetChildLayersDeep(rt::Ref<Transform> t, int32_t layer)
{
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        rt::Ref<Transform> child = t->GetChild(i);
        child->get_gameObject()->set_layer(layer);
        SetChildLayersDeep(child, layer);
    }
}

// Climbs until a transform has no parent; an object that is already a root is returned itself.
rt::Ref<GameObject> UITools::TopmostObject(rt::Ref<GameObject> go)
{
    rt::Ref<Transform> t = go->get_transform();
    while (rt::Ref<Transform> parent = t->get_parent())
        t = parent;
    return t->get_gameObject();
}

// The walk starts at child itself, so a transform counts as its own descendant. A missing argument
// on either side gives false.
bool UITools::IsDescendant(rt::Ref<Transform> parent, rt::Ref<Transform> child)
{
    if (!Exists(parent.get()) || !Exists(child.get()))
        return false;
    for (rt::Ref<Transform> t = child; Exists(t.get()); t = t->get_parent())
        if (t.get() == parent.get())
            return true;
    return false;
}

rt::Ref<rt::String> UITools::HierarchyPath(rt::Ref<GameObject> go)
{
    if (!Exists(go.get()))
        return rt::NewStringUtf8("");
    std::vector<std::string> names;
    // Names are collected from the object upwards and joined in reverse, so a Button in a Panel
    // under Root gives "Root/Panel/Button".
    for (rt::Ref<Transform> t = go->get_transform(); Exists(t.get()); t = t->get_parent())
        names.push_back(rt::StringToUtf8(t->get_name().get()));
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : T::kHierarchySeparator) + *name;
    return rt::NewStringUtf8(path);
}

rt::Ref<rt::String> UITools::ShortTypeName(rt::Ref<OlvexEngine::Object> obj)
{
    // Tests the reference alone and not Exists, because the class record is all that is needed.
    if (!obj)
        return rt::NewStringUtf8(T::kMissingObject);
    return TypeLabel(obj->klass_);
}

// Removes at most one prefix: "UILabel" becomes "Label" and "OlvexEngine.Transform" becomes
// "Transform", but "OlvexEngine.UIThing" keeps its second one and becomes "UIThing".
rt::Ref<rt::String> UITools::TypeLabel(const rt::ClassRecord* klass)
{
    std::string name = klass->FullName();
    const std::string shortPrefix = T::kShortPrefix;
    const std::string longPrefix = T::kLongPrefix;
    static_assert(std::char_traits<char>::length(T::kShortPrefix) == 2 &&
                  std::char_traits<char>::length(T::kLongPrefix) == 12);
    if (name.rfind(shortPrefix, 0) == 0)
        name = name.substr(shortPrefix.size());
    else if (name.rfind(longPrefix, 0) == 0)
        name = name.substr(longPrefix.size());
    return rt::NewStringUtf8(name);
}

rt::Ref<rt::String> UITools::DescribeMethod(rt::Ref<rt::Object> obj, rt::Ref<rt::String> method)
{
    if (!obj)
        return rt::NewStringUtf8(T::kMissingMethodTarget);
    std::string name = obj->klass_->Name();
    // Nested types are named with slashes, and only the innermost part is shown: "Outer/Inner"
    // with the method "OnClick" gives "Inner/OnClick". A null or empty method leaves the type name
    // alone.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > 0)
        name = name.substr(slash + 1);
    if (method && method->Length() > 0)
        name += T::kMemberSeparator + rt::StringToUtf8(method.get());
    return rt::NewStringUtf8(name);
}

void UITools::BroadcastToAll(rt::Ref<rt::String> method)
{
    BroadcastToAll(method, nullptr);
}

void UITools::BroadcastToAll(rt::Ref<rt::String> method, rt::Ref<rt::Object> argument)
{
    rt::Ref<rt::ArrayBase> found = OlvexEngine::Object::FindObjectsOfType(TypeOf<GameObject>());
    // The engine's search can list one object more than once; each object hears the message once.
    std::unordered_set<int32_t> reached;
    for (int32_t i = 0; found && i < found->Length(); ++i)
        if (auto* go = rt::As<GameObject>(found->GetReference(i)); Exists(go) && reached.insert(go->GetInstanceID()).second)
            go->SendMessage(method, argument, SendMessageOptions::DontRequireReceiver);
}

Vector3 UITools::RoundVector(Vector3 v)
{
    return Vector3(float(UIMathUtil::RoundEven(v.x)), float(UIMathUtil::RoundEven(v.y)), float(UIMathUtil::RoundEven(v.z)));
}

// ---- Sound ----

float UITools::GetSoundVolume()
{
    // The preference is read on the first call only, with 1 as the value when none is stored;
    // later calls answer from memory.
    if (!volumeLoaded)
    {
        volumeLoaded = true;
        effectsVolume = PlayerPrefs::GetFloat(rt::NewStringUtf8(T::kSoundVolumePreference), 1.0f);
    }
    return effectsVolume;
}

void UITools::SetSoundVolume(float volume)
{
    if (volume == effectsVolume)
        return;
    // Marks the value in memory as current, so GetSoundVolume does not go back to the preference.
    volumeLoaded = true;
    effectsVolume = volume;
    PlayerPrefs::SetFloat(rt::NewStringUtf8(T::kSoundVolumePreference), volume);
}

// Plays the clip through one source on the listener's object and returns that source, or null
// whenever nothing was played.
rt::Ref<AudioSource> UITools::PlayClip(rt::Ref<AudioClip> clip, float volume, float pitch)
{
    const float now = Time::get_time();
    // The same clip asked for twice within a tenth of a second plays once.
    if (clip.get() == lastClip.get() && now < lastPlayTime + 0.1f)
        return nullptr;
    // Recorded before the volume test, so a request too quiet to play also opens the tenth of a
    // second. A request dropped as a repeat does not extend it: after a play at 2.00, one at 2.05
    // is dropped and one at 2.12 plays. Only the last clip is remembered, so another clip in
    // between lifts the block.
    lastClip = clip;
    lastPlayTime = now;
    const float v = volume * GetSoundVolume();
    // Both volumes count: 0.1 asked for at a setting of 0.05 gives 0.005, which is treated as
    // silence.
    if (!Exists(clip.get()) || v <= 0.01f)
        return nullptr;
    // The listener is kept between calls, and the scene is searched again only when it is gone,
    // disabled or inactive.
    if (!Exists(soundListener.get()) || !GetActive(soundListener.get()))
    {
        soundListener = nullptr;
        rt::Ref<rt::ArrayBase> found = OlvexEngine::Object::FindObjectsOfType(TypeOf<AudioListener>());
        for (int32_t i = 0; found && i < found->Length() && !soundListener; ++i)
            if (auto* listener = rt::As<AudioListener>(found->GetReference(i)); GetActive(listener))
                soundListener = listener;
        // No listener anywhere: the main camera, or else any loaded camera, hears the interface.
        if (!soundListener)
        {
            rt::Ref<Camera> cam = Camera::get_main();
            if (!Exists(cam.get()))
            {
                rt::Ref<rt::ArrayBase> cameras = OlvexEngine::Object::FindObjectsOfType(TypeOf<Camera>());
                if (cameras && cameras->Length() > 0)
                    cam = rt::As<Camera>(cameras->GetReference(0));
            }
            if (Exists(cam.get()))
                soundListener = cam->get_gameObject()->AddComponent<AudioListener>();
        }
    }
    // Tested again because the search may have found no camera, or may have added the listener to
    // a camera whose object is inactive.
    if (!Exists(soundListener.get()) || !soundListener->get_enabled() ||
        !soundListener->get_gameObject()->get_activeInHierarchy())
        return nullptr;
    rt::Ref<GameObject> owner = soundListener->get_gameObject();
    rt::Ref<AudioSource> source = owner->GetComponent<AudioSource>();
    if (!Exists(source.get()))
        source = owner->AddComponent<AudioSource>();
    // The source is reused by every call. PlayOneShot lets clips overlap on it, but the pitch
    // belongs to the source and not to the single clip.
    source->set_priority(50);
    source->set_pitch(pitch);
    source->PlayOneShot(clip, v);
    return source;
}

// ---- Small helpers ----

int32_t UITools::RandomInclusive(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // The integer range leaves out its upper end, hence the added one: 1 and 6 become Range(1, 7).
    // So max has to be below the largest int32_t.
    return Random::Range(min, max + 1);
}

// Scales the colour channels and keeps alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
// Applying it twice darkens the colour twice.
Color UITools::PremultiplyColor(Color c)
{
    if (c.a == 1.0f)
        return c;
    return Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

Vector2 UITools::ScreenSize()
{
    return Vector2(float(Screen::get_width()), float(Screen::get_height()));
}

// On the two platform numbers excluded here, SaveBytes returns false and LoadBytes returns null
// before either looks at the name.
bool UITools::HasFileAccess()
{
    const int32_t platform = Application::get_platform();
    return platform != 3 && platform != 5;
}

rt::Ref<rt::String> UITools::GetClipboardText()
{
    rt::Ref<OlvexEngine::TextEditingState> state = rt::New<OlvexEngine::TextEditingState>();
    // A fresh text state serves as the go-between: pasting into it brings the clipboard's text to
    // where it can be read.
    state->Paste();
    return state->get_text();
}

void UITools::SetClipboardText(rt::Ref<rt::String> text)
{
    rt::Ref<OlvexEngine::TextEditingState> state = rt::New<OlvexEngine::TextEditingState>();
    state->set_text(text);
    // Copy takes only the selected part, so without this step the new text would not reach the
    // clipboard.
    state->SelectAll();
    state->Copy();
}

// Null bytes mean deletion, which succeeds even when there was no such file. An empty array is not
// null and is written as an empty file.
bool UITools::SaveBytes(rt::Ref<rt::String> fileName, rt::Ref<Bytes> bytes)
{
    if (!HasFileAccess())
        return false;
    if (!IsPlainFileName(fileName.get()))
    {
        RefuseFileName(fileName.get());
        return false;
    }
    rt::Ref<rt::String> path = DataFilePath(fileName.get());
    if (!bytes)
    {
        if (ToolkitFiles::Exists(path.get()))
            ToolkitFiles::Delete(path.get());
        return true;
    }
    try
    {
        ToolkitFiles::WriteAllBytes(path.get(), bytes.get());
    }
    catch (const rt::ManagedThrow& thrown)
    {
        Debug::LogError(rt::Ref<rt::Object>(thrown.get()->get_Message().get()));
        return false;
    }
    return true;
}

// Null stands for three cases: no file access, a refused name, or no such file. An exception
// raised while reading goes on to the caller.
rt::Ref<UITools::Bytes> UITools::LoadBytes(rt::Ref<rt::String> fileName)
{
    if (!HasFileAccess())
        return nullptr;
    if (!IsPlainFileName(fileName.get()))
    {
        RefuseFileName(fileName.get());
        return nullptr;
    }
    rt::Ref<rt::String> path = DataFilePath(fileName.get());
    return ToolkitFiles::Exists(path.get()) ? ToolkitFiles::ReadAllBytes(path.get()) : nullptr;
}

// ---- Forwarders ----

rt::Ref<rt::String> UITools::EncodeColor(Color c)
{
    return UITextLayout::EncodeColor(c);
}

// Reads six digits from offset and gives alpha 1; a null text or too few characters left makes
// ReadColor throw.
Color UITools::ParseColor(rt::Ref<rt::String> text, int32_t offset)
{
    return UITextLayout::ParseColorRGB(text.get(), offset);
}

// A null text comes back as null, not as an empty string.
rt::Ref<rt::String> UITools::StripSymbols(rt::Ref<rt::String> text)
{
    return UITextLayout::StripSymbols(text.get());
}
