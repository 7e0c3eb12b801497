/*
 * Holds the camera settings of a snapshot point, gives them their defaults on construction, and
 * makes sure at Start that the object carries the marker tag.
 */
#include "Game/UIToolkit/Interaction/UISnapshotMarker.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(UISnapshotMarker, "", rt::kGameImageName)
{
    c.field("isOrthographic", &UISnapshotMarker::isOrthographic, rt::Public);
    c.field("nearClip", &UISnapshotMarker::nearClip, rt::Public);
    c.field("farClip", &UISnapshotMarker::farClip, rt::Public);
    c.field("fieldOfView", &UISnapshotMarker::fieldOfView, rt::Public);
    c.field("orthoSize", &UISnapshotMarker::orthoSize, rt::Public);
    c.ctor(&UISnapshotMarker::ctor);
    c.method("Start", &UISnapshotMarker::Start);
}

void UISnapshotMarker::ctor()
{
    isOrthographic = true;
    // The default clip range reaches equally far to both sides of the marker, 200 units in all.
    nearClip = -100.0f;
    farClip = 100.0f;
    fieldOfView = 35;
    orthoSize = 30.0f;
}

void UISnapshotMarker::Start()
{
    rt::Ref<rt::String> tag = rt::NewStringUtf8(UIInteractionTexts::kSnapshotMarkerTag);
    // Compared by text, because `tag` is a string made just now and could not match by reference.
    if (!sys::Str::Equals(get_gameObject()->get_tag(), tag))
        get_gameObject()->set_tag(tag);
}
