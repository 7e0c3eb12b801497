#pragma once
// Where a finger touches a card of the own hand as the player sees it, shared by the play-throughs
// that tap the hand (TableTapsRoad.h, TableNewcomerRoad.h): a card's drawn face, the part of it no
// card drawn in front of it covers, and what the event system's ray meets there.
#include "Game/Content/ContentNames.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"

#include <algorithm>
#include <string>
#include <vector>

namespace playthrough::finger
{
namespace C = ContentNames;
using GO = rt::Ref<OlvexEngine::GameObject>;
using table_reading::HandCards;

// A rectangle on the UI root, in its units.
struct Box
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The card's face as drawn, on the UI root, with its widget depth.
inline Box FaceBox(const GO& card, int32_t* depth)
{
    Box box;
    rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
    rt::Ref<UIWidgetBase> face = view->faceObject->GetComponent<UIWidgetBase>();
    *depth = face->depth;
    rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
    rt::Ref<UIAnchoredRect::Points> corners = face->GetWorldCornerPoints();
    for (int k = 0; k < 4; ++k)
    {
        const OlvexEngine::Vector3 p = root->InverseTransformPoint((*corners)[k]);
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

// What the UI camera's ray meets at the world point, as the event system casts it there; null for
// nothing.
inline GO ObjectUnderWorldPoint(const OlvexEngine::Vector3& world)
{
    GO eye = NamedObject(C::kUICamera);
    rt::Ref<OlvexEngine::Camera> camera = eye ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!camera || !UICamera::RaycastAt(camera->WorldToScreenPoint(world)))
        return nullptr;
    return UICamera::rayHitObject;
}

// An object as a message names it: a hand card by its code, else by its name.
inline std::string Named(const GO& go)
{
    if (!go)
        return "nothing";
    rt::Ref<HandCardView> view = go->GetComponent<HandCardView>();
    return view ? "the card " + std::to_string(view->GetCode()) : rt::StringToUtf8(go->get_name().get());
}

// The window point a player's finger takes to touch the card: the middle of the part of its face
// that no card drawn in front of it covers, on the face's middle line; false when none shows.
// `hit` gets what the event system's ray meets there.
inline bool SeenPointOf(ClientRun& run, const GO& card, Point* out, GO* hit)
{
    int32_t depth = 0;
    const Box box = FaceBox(card, &depth);
    std::vector<Box> front;
    for (const GO& other : HandCards())
    {
        int32_t otherDepth = 0;
        const Box b = FaceBox(other, &otherDepth);
        if (other.get() != card.get() && otherDepth > depth)
            front.push_back(b);
    }
    const float x = (box.x0 + box.x1) * 0.5f;
    constexpr int kRows = 64;
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i <= kRows; ++i)
    {
        const float y = box.y0 + (box.y1 - box.y0) * float(i) / float(kRows);
        if (std::none_of(front.begin(), front.end(), [&](const Box& b) { return b.Holds(x, y); }))
        {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    if (low > high)
        return false;
    const OlvexEngine::Vector3 world =
        NamedObject(C::kUIRoot)->get_transform()->TransformPoint(OlvexEngine::Vector3(x, (low + high) * 0.5f, 0.0f));
    *hit = ObjectUnderWorldPoint(world);
    return run.ProjectedWorldPoint(world.x, world.y, world.z, out);
}
} // namespace playthrough::finger
