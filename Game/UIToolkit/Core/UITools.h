#pragma once
// The toolkit's static utilities over the engine's scene objects: creating and destroying objects
// under a parent, activating object trees, layers, hierarchy queries, interface sounds through one
// shared listener, broadcasting messages, small files in the application's data folder and a few
// text forwarders. Missing objects are tolerated everywhere; only a failed file write is logged.
// File names for the data folder must be plain names: a separator, ".." or a leading separator is
// refused with an error, so no name taken from outside can reach beyond the folder.
// Threads: main thread only (engine objects; the static record is unprotected).
//
// Depths: a widget's drawing order inside its panel is its depth, panels are ordered by their own;
// the shift, raise, lower and compact operations keep both without gaps.
//
// Cameras: `LayerCamera` finds the camera that draws a layer (UI cameras first), `CreateUIRoot`
// finds or builds a UI root with its panel and UI camera, and the camera-frame operations answer
// points of a camera's view in one shared array that every call overwrites (callers copy what
// they keep).

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Core/ToolkitReflection.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <cstdint>

class UIAtlasSprite;
class UIPanel;
class UISpriteAtlas;
class UIWidgetBase;

class UITools : public rt::Object
{
    OLX_CLASS(UITools, rt::Object)
public:
    using GameObject = OlvexEngine::GameObject;
    using Transform = OlvexEngine::Transform;
    using Bytes = rt::Array<uint8_t>;

    static inline rt::Ref<OlvexEngine::AudioListener> soundListener;
    static inline bool volumeLoaded = false;
    static inline float effectsVolume = 1.0f;
    static inline float lastPlayTime = 0.0f;
    static inline rt::Ref<OlvexEngine::AudioClip> lastClip;
    static inline rt::Ref<rt::Array<OlvexEngine::Vector3>> frameSides;
    // LayerCamera's copy of the engine's camera list, kept between calls (emptied after each).
    static inline rt::Ref<rt::Array<rt::Ref<OlvexEngine::Camera>>> allCameras;

    // ---- Objects ----
    static rt::Ref<GameObject> InstantiateUnder(rt::Ref<GameObject> parent, rt::Ref<GameObject> prefab);
    static rt::Ref<GameObject> CreateChildObject(rt::Ref<GameObject> parent);
    static rt::Ref<GameObject> CreateChildObject(rt::Ref<GameObject> parent, bool undo);
    static void DestroyObjectSafe(rt::Ref<OlvexEngine::Object> obj);
    static void DestroyImmediateSafe(rt::Ref<OlvexEngine::Object> obj);

    // ---- Activation ----
    static void SetActiveSafe(rt::Ref<GameObject> go, bool state) { SetActiveSafe3(go, state, true); }
    static void SetActiveSafe3(rt::Ref<GameObject> go, bool state, bool compatibility);
    static void ActivateTree(rt::Ref<Transform> t, bool compatibility = false);
    static void DeactivateObject(rt::Ref<Transform> t);
    static void SetSelfActive(rt::Ref<GameObject> go, bool state);
    static void SetChildrenActive(rt::Ref<GameObject> go, bool state);
    static bool GetActive(GameObject* go);
    static bool GetActive(OlvexEngine::Behaviour* behaviour);
    static bool IsActive(OlvexEngine::Behaviour* behaviour) { return GetActive(behaviour); }
    // Every widget on the transform and below it finds (or makes) its panel, depth first.
    static void EnsurePanelsDeep(rt::Ref<Transform> t);

    // ---- Layers and hierarchy ----
    static void SetLayerDeep(rt::Ref<GameObject> go, int32_t layer);
    static void SetChildLayersDeep(rt::Ref<Transform> t, int32_t layer);
    static rt::Ref<GameObject> TopmostObject(rt::Ref<GameObject> go);
    static bool IsDescendant(rt::Ref<Transform> parent, rt::Ref<Transform> child);
    static rt::Ref<rt::String> HierarchyPath(rt::Ref<GameObject> go);
    static rt::Ref<rt::String> ShortTypeName(rt::Ref<OlvexEngine::Object> obj);
    static rt::Ref<rt::String> DescribeMethod(rt::Ref<rt::Object> obj, rt::Ref<rt::String> method);
    static void BroadcastToAll(rt::Ref<rt::String> method);
    static void BroadcastToAll(rt::Ref<rt::String> method, rt::Ref<rt::Object> argument);
    static OlvexEngine::Vector3 RoundVector(OlvexEngine::Vector3 v);
    // Widgets snap themselves; every transform below gets whole-number position and scale, except
    // those a screen anchor or a root scaler places.
    static void SnapToPixelsDeep(rt::Ref<Transform> t);
    // Every anchored rect on the object and its active descendants re-finds its parent rect.
    static void NotifyParentChanged(rt::Ref<GameObject> go);
    // Runs the set-up messages of widgets and panels under the root at once, in their order.
    static void RunSetupNow(rt::Ref<GameObject> root);

    // ---- Depths ----
    static int32_t HitTestDepth(rt::Ref<GameObject> go);
    // Gives the object a trigger box collider fitted to its widget (or its widgets' bounds) so
    // the event system can hit it; an object with a collider of another kind is left alone.
    static void EnsureWidgetCollider(rt::Ref<GameObject> go, bool includeInactive = false);
    static void FitWidgetCollider(rt::Ref<GameObject> go, bool includeInactive = false);
    static void FitWidgetCollider(rt::Ref<OlvexEngine::BoxCollider> box, bool includeInactive = false);
    static void FitWidgetCollider(rt::Ref<OlvexEngine::BoxCollider2D> box, bool includeInactive = false);
    // 0 nothing done, 1 panels shifted, 2 widgets shifted.
    static int32_t ShiftDepth(rt::Ref<GameObject> go, int32_t adjustment);
    static void RaiseToFront(rt::Ref<GameObject> go);
    static void LowerToBack(rt::Ref<GameObject> go);
    static void CompactAllDepths();
    // Every active widget of the scene, those of the object and its active descendants, or a list.
    static void CompactWidgetDepths();
    static void CompactWidgetDepths(rt::Ref<GameObject> go);
    static void CompactWidgetDepths(rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets);
    static void CompactPanelDepths();

    // ---- Cameras and UI roots ----
    // The camera that draws the layer: a UI camera seeing it, else the main camera, else the first
    // enabled camera seeing it; null when none does.
    static rt::Ref<OlvexEngine::Camera> LayerCamera(int32_t layer);
    // The panel to put UI under: an existing root's (2D or 3D as asked) or a new root with a panel
    // and a UI camera drawing only its layer. A given transform's topmost ancestor moves under it.
    static rt::Ref<UIPanel> CreateUIRoot(bool is3D);
    static rt::Ref<UIPanel> CreateUIRoot(rt::Ref<Transform> trans, bool is3D);
    static rt::Ref<UIPanel> CreateUIRoot(rt::Ref<Transform> trans, bool is3D, int32_t layer);
    // Midpoints of the left, top, right and bottom edges of the camera's view at the depth (the
    // middle of the clip range by default), in world space or the space transform's local space.
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameSides(rt::Ref<OlvexEngine::Camera> cam);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameSides(rt::Ref<OlvexEngine::Camera> cam, float depth);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameSides(rt::Ref<OlvexEngine::Camera> cam,
                                                                   rt::Ref<Transform> space);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameSides(rt::Ref<OlvexEngine::Camera> cam, float depth,
                                                                   rt::Ref<Transform> space);
    // Bottom-left, top-left, top-right, bottom-right, likewise.
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameCorners(rt::Ref<OlvexEngine::Camera> cam);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameCorners(rt::Ref<OlvexEngine::Camera> cam, float depth);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameCorners(rt::Ref<OlvexEngine::Camera> cam,
                                                                     rt::Ref<Transform> space);
    static rt::Ref<rt::Array<OlvexEngine::Vector3>> CameraFrameCorners(rt::Ref<OlvexEngine::Camera> cam, float depth,
                                                                     rt::Ref<Transform> space);

    // ---- Sound ----
    static float GetSoundVolume();
    static void SetSoundVolume(float volume);
    static rt::Ref<OlvexEngine::AudioSource> PlayClip(rt::Ref<OlvexEngine::AudioClip> clip, float volume = 1.0f,
                                                      float pitch = 1.0f);

    // ---- Small helpers ----
    static int32_t RandomInclusive(int32_t min, int32_t max);
    static OlvexEngine::Color PremultiplyColor(OlvexEngine::Color c);
    static OlvexEngine::Vector2 ScreenSize();
    static bool HasFileAccess();
    static bool SaveBytes(rt::Ref<rt::String> fileName, rt::Ref<Bytes> bytes);
    // The engine's copy buffer, read and written as an edited text pastes and copies it (a paste
    // joins the lines, an empty text copies nothing).
    static rt::Ref<rt::String> GetClipboardText();
    static void SetClipboardText(rt::Ref<rt::String> text);
    static rt::Ref<Bytes> LoadBytes(rt::Ref<rt::String> fileName);
    // Hooks that editing tools fill; nothing happens in the player.
    static void MarkDirty(rt::Ref<rt::Object>) {}
    static void RecordChange(rt::Ref<rt::Object>) {}

    // ---- Generic component helpers ----
    // T on the object or its nearest ancestor; null for a missing or destroyed object.
    template <class T>
    static rt::Ref<T> FindComponentUpward(GameObject* go)
    {
        if (!OlvexEngine::Object::op_Implicit(go))
            return nullptr;
        return FindComponentUpwardFrom<T>(go->get_transform().get());
    }
    // T on the transform's object or its nearest ancestor, walking the parents one by one.
    template <class T>
    static rt::Ref<T> FindComponentUpwardFrom(Transform* t)
    {
        for (rt::Ref<Transform> at(t); OlvexEngine::Object::op_Implicit(at.get()); at = at->get_parent())
        {
            rt::Ref<T> found = at->template GetComponent<T>();
            if (OlvexEngine::Object::op_Implicit(found.get()))
                return found;
        }
        return nullptr;
    }
    template <class T>
    static rt::Ref<T> GetOrAddComponent(GameObject* go)
    {
        if (go == nullptr)
            rt::ThrowNullReference();
        rt::Ref<T> found = go->template GetComponent<T>();
        return OlvexEngine::Object::op_Implicit(found.get()) ? found : go->template AddComponent<T>();
    }
    // A new child of the parent named after T, carrying a new T.
    template <class T>
    static rt::Ref<T> AddComponentChild(rt::Ref<GameObject> parent)
    {
        rt::Ref<GameObject> child = CreateChildObject(parent);
        child->set_name(GetComponentTypeLabel<T>());
        return child->template AddComponent<T>();
    }
    // 1 + the largest widget depth on go and its active descendants; 0 without widgets. With
    // skipColliderChildren, descendants that carry a collider (hit targets of their own) do not count.
    static int32_t NextFreeDepth(GameObject* go, bool skipColliderChildren = false);
    // A new 100 x 100 widget of type T under the parent, at the next free depth (taken before the
    // child exists) or the depth given.
    template <class T>
    static rt::Ref<T> AddWidgetChild(rt::Ref<GameObject> parent)
    {
        return AddWidgetChild<T>(parent, NextFreeDepth(parent.get()));
    }
    template <class T>
    static rt::Ref<T> AddWidgetChild(rt::Ref<GameObject> parent, int32_t depth)
    {
        rt::Ref<T> widget = AddComponentChild<T>(parent);
        widget->SetWidth(100);
        widget->SetHeight(100);
        widget->SetDepth(depth);
        return widget;
    }
    // A new atlas sprite widget under go showing the named sprite: sliced when its record has a
    // border. Defined with the atlas sprite.
    static rt::Ref<UIAtlasSprite> AddAtlasSprite(rt::Ref<GameObject> go, rt::Ref<UISpriteAtlas> atlas,
                                                 rt::Ref<rt::String> name);
    // T's name without the kit's short prefix or the engine's namespace prefix.
    template <class T>
    static rt::Ref<rt::String> GetComponentTypeLabel()
    {
        return TypeLabel(rt::ClassOf<T>());
    }
    static rt::Ref<rt::String> TypeLabel(const rt::ClassRecord* klass);
    // Every loaded object of type T the engine finds.
    template <class T>
    static rt::Ref<rt::Array<rt::Ref<T>>> FindAllOfType()
    {
        rt::Ref<rt::ArrayBase> found = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
        const int32_t n = found ? found->Length() : 0;
        rt::Ref<rt::Array<rt::Ref<T>>> typed = rt::NewArray<rt::Ref<T>>(n);
        for (int32_t i = 0; i < n; ++i)
            (*typed)[i] = rt::Ref<T>(rt::As<T>(static_cast<rt::Object**>(found->Data())[i]));
        return typed;
    }
    // For every T on the object, in component order: its parameterless instance method of that name
    // (public or not), when it has one. What the method raises reaches the caller.
    template <class T>
    static void InvokeByName(rt::Ref<GameObject> go, const char* method)
    {
        if (!go)
            rt::ThrowNullReference();
        rt::Ref<rt::Array<rt::Ref<T>>> components = go->template GetComponents<T>();
        for (int32_t i = 0; i < components->Length(); ++i)
            InvokeOn((*components)[i].get(), method);
    }
    // The root first, then each child's tree in child order; walked with a managed stack.
    template <class T>
    static void InvokeByNameRecursive(rt::Ref<GameObject> root, const char* method)
    {
        if (!root)
            rt::ThrowNullReference();
        rt::Ref<FastList<rt::Ref<Transform>>> stack = FastList<rt::Ref<Transform>>::Make();
        stack->Add(root->get_transform());
        while (stack->count > 0)
        {
            rt::Ref<Transform> t = stack->Pop();
            InvokeByName<T>(t->get_gameObject(), method);
            for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
                stack->Add(t->GetChild(i));
        }
    }
    static void InvokeOn(rt::Object* target, const char* method);

    // ---- Older entry points of the markup helpers ----
    static rt::Ref<rt::String> EncodeColor(OlvexEngine::Color c);
    static OlvexEngine::Color ParseColor(rt::Ref<rt::String> text, int32_t offset);
    static rt::Ref<rt::String> StripSymbols(rt::Ref<rt::String> text);
};
