/*
 * Keeps the set of live GUI elements, draws them for a camera and finds the one under a screen
 * point. Elements announce themselves through a queue of pending changes, which RenderGUILayer
 * applies to the set before it draws. HitTest and GUIElementCount read the set as the last applied
 * changes left it. Drawing is reached through RenderGUILayerOfCamera, which PublishGUILayerClasses
 * installs as a camera step.
 */
#include "Runtime/Text/GUILayer.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace
{
// Holds an id instead of a pointer, so an object destroyed before the queue is applied leaves
// nothing dangling.
struct PendingChange
{
    bool add;
    InstanceID id;
};

// Ascending instance ids: hit testing breaks ties of z by the smallest id.
std::set<InstanceID>& Elements()
{
    static std::set<InstanceID> elements;
    return elements;
}

std::vector<PendingChange>& Pending()
{
    static std::vector<PendingChange> pending;
    return pending;
}

void ApplyPending()
{
    // Replayed in the order of the calls, so the last one for an id decides: add then remove
    // leaves it out, remove then add leaves it in. Repeated adds and removals of absent ids have
    // no effect.
    for (const PendingChange& change : Pending())
    {
        if (change.add)
            Elements().insert(change.id);
        else
            Elements().erase(change.id);
    }
    Pending().clear();
}

// May give null, since a removal is only queued and an id can stay in the set after its object is
// gone; callers must check.
GUIElement* Resolve(InstanceID id) { return DynamicObjectCast<GUIElement>(FindLoadedObject(id)); }

// The z of the element's own transform; parents do not count. Without a game object or transform
// it is 0.
float LocalZ(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->FindTransform()) : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t LayerOf(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

// Shifting a 32-bit value by 32 or more is undefined, hence the range test first. Layer 5 passes
// when the mask has bit 0x20.
bool InMask(uint32_t layer, int mask) { return layer < 32 && (static_cast<uint32_t>(mask) & (1u << layer)) != 0; }

Camera* CameraBeside(const Behaviour& layer)
{
    const GameObject* go = layer.GetGameObjectPtr();
    return go != nullptr ? DynamicObjectCast<Camera>(go->FindComponentDerivedFrom(kClassID_Camera)) : nullptr;
}
} // namespace

void GUIElement::AddToManager() { Pending().push_back(PendingChange{true, GetInstanceID()}); }
void GUIElement::RemoveFromManager() { Pending().push_back(PendingChange{false, GetInstanceID()}); }

bool GUIElement::ContainsPoint(Vector2f point, const Rectf& cameraPixelRect)
{
    const Rectf r = GetScreenRect(cameraPixelRect);
    // The left and lower bounds are inside and the far ones outside: with x 10 and width 20, 10 is
    // a hit and 30 is not. Rectangles that share an edge therefore never both claim a point on it.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

OLVEX_IMPLEMENT_SERIALIZE(GUILayer)

void GUILayer::RenderGUILayer()
{
    // Must precede the empty test, or the first elements ever queued would never enter the set.
    ApplyPending();
    if (Elements().empty())
        return;
    Camera* camera = CameraBeside(*this);
    if (camera == nullptr)
        return;
    // Ids are resolved once and the elements drawn from this snapshot; an element that no longer
    // resolves is left out.
    std::vector<GUIElement*> draw;
    draw.reserve(Elements().size());
    for (InstanceID id : Elements())
        if (GUIElement* element = Resolve(id))
            draw.push_back(element);
    // Ascending z, so elements with a higher z are drawn later, over the others. Equal z keeps the
    // ascending id order of the set.
    std::stable_sort(draw.begin(), draw.end(),
                     [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    const int mask = camera->GetCullingMask();
    const Rectf pixelRect = camera->PixelRect();
    GfxDevice& device = CurrentGfxDevice();
    // The previous setting is restored after the loop so that the change does not reach later
    // drawing. Every early return lies above this point.
    const bool srgb = device.SrgbWritesEnabled();
    device.EnableSrgbWrites(false);
    for (GUIElement* element : draw)
        if (InMask(LayerOf(*element), mask))
            element->RenderGUIElement(pixelRect);
    device.EnableSrgbWrites(srgb);
}

GUIElement* GUILayer::HitTest(Vector2f screenPosition)
{
    Camera* camera = CameraBeside(*this);
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated "inside" test so that a NaN coordinate is rejected too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf pixelRect = camera->PixelRect();
    ScreenManager* screen = ScreenManagerInstanceOrNull();
    if (screen == nullptr)
        return nullptr;
    // Scales the viewport fraction by the whole screen, not by the camera's pixel rectangle:
    // (0.25, 0.5) on an 800 x 600 screen becomes (200, 300).
    const Vector2f point{viewport.x * static_cast<float>(screen->Width()),
                         viewport.y * static_cast<float>(screen->Height())};
    // Clears bit 2, so elements on layer 2 are drawn when the culling mask has that layer but are
    // never hit.
    const int mask = camera->GetCullingMask() & ~(1 << 2);
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (InstanceID id : Elements())
    {
        GUIElement* element = Resolve(id);
        if (element == nullptr || !InMask(LayerOf(*element), mask) || !element->ContainsPoint(point, pixelRect))
            continue;
        const float z = LocalZ(*element);
        // Strictly greater, so among equal z the first id visited, the smallest, is kept.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderGUILayerOfCamera(Camera& camera)
{
    const GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return;
    GUILayer* layer = DynamicObjectCast<GUILayer>(go->FindComponentDerivedFrom(kClassID_GUILayer));
    // The enabled state is tested only here; calling RenderGUILayer directly draws a disabled
    // layer as well.
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

// Counts ids in the set: queued changes are not included, and ids that no longer resolve still
// are.
int GUIElementCount() { return static_cast<int>(Elements().size()); }

// The queue is emptied with the set; otherwise old changes would be applied at the next render.
void ClearGUIElements()
{
    Elements().clear();
    Pending().clear();
}

void PublishGUILayerClasses()
{
    PublishClassCallbacks(kClassID_GUIElement, nullptr, sizeof(GUIElement), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_GUILayer, &ProduceObject<GUILayer>, sizeof(GUILayer), nullptr, nullptr,
                          &ClearGUIElements);
    // Cameras draw their GUI layer after the scene.
    SetCameraGUILayerStep(&RenderGUILayerOfCamera);
}
