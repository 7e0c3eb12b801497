/*
 * Keeps two descriptions of a rectangle in step: the layout inputs (anchors, anchored position,
 * size delta, pivot) and the results, a local x and y plus a cached rectangle measured from the
 * pivot. An IfChanged setter stores an input and runs UpdateRectAndNotify, which recomputes the
 * results and carries a changed rectangle down to the children. The other direction runs through
 * OnTransformChanged, where a position written straight to the transform is turned back into an
 * anchored position. Transform::SetParent calls SaveBeforeReparent and RestoreAfterReparent around
 * a move that keeps the world pose.
 */
#include "Runtime/Objects/GameObjects/RectTransform.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <algorithm>
#include <cmath>

namespace
{
ReapplyDrivenPropertiesCall s_ReapplyCall = nullptr;
SpriteFrameSource s_SpriteSource = nullptr;

// The tolerance is relative with an absolute floor: 8e-5 up to a magnitude of 80, then a millionth
// of the larger value. At 1000 it is 0.001, so 1000 and 1000.0005 count as equal, while 1 and
// 1.0005 do not.
bool ApproximatelyEqual(float oldValue, float newValue)
{
    const float tolerance = std::max(1e-6f * std::max(std::fabs(oldValue), std::fabs(newValue)), 8e-5f);
    return std::fabs(newValue - oldValue) < tolerance;
}

bool ApproximatelyEqual(const Vector2f& oldValue, const Vector2f& newValue)
{
    return ApproximatelyEqual(oldValue.x, newValue.x) && ApproximatelyEqual(oldValue.y, newValue.y);
}

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.intValue));
}

void DispatchDimensionsChange(Transform* transform)
{
    if (GameObject* go = transform->GetGameObjectPtr())
    {
        MessageData data;
        go->DispatchMessage(kOnRectTransformDimensionsChange, data);
    }
}
} // namespace

RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr || !IsDerivedFromClassID(transform->GetClassID(), kClassID_RectTransform))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

RectTransform::RectTransform(int memoryLabel, ObjectCreationMode mode) : Transform(memoryLabel, mode)
{
    SetDefaults();
    // The base constructor leaves this flag off, and AnnounceOwnChange sends kOnTransformChanged
    // only while it is on. The layout learns of moves and new fathers through that message.
    m_SendTransformChangedMessage = true;
}

void RectTransform::SetDefaults()
{
    // Coinciding anchors make the size independent of the father: the rectangle is 100 by 100,
    // centred on the father's centre.
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void SetReapplyDrivenPropertiesCall(ReapplyDrivenPropertiesCall call) { s_ReapplyCall = call; }
void SetSpriteFrameSource(SpriteFrameSource source) { s_SpriteSource = source; }

void RectTransform::InitializeClass()
{
    // Files written before the rename store the anchored position as m_Position.
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageDataInt);
}

void RectTransform::AwakeAfterLoad(int awakeMode)
{
    // The base call goes first because it may cut a broken father link, and the layout below reads
    // the father's rectangle.
    Transform::AwakeAfterLoad(awakeMode);
    UpdateRectAndNotify();
    SendReapplyDrivenProperties();
}

void RectTransform::ResetToDefaults()
{
    Transform::ResetToDefaults();
    SetDefaults();
}

void RectTransform::OnMessageMaskChanged(int)
{
    // The base version would clear the flag when the mask lacks its bit, which would cut this
    // class off from its own handler.
    m_SendTransformChangedMessage = true;
}

void RectTransform::OnDeactivated(int deactivationMode)
{
    if (deactivationMode == 1)
    {
        MessageData data;
        SendMessageToHierarchy(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    // The driven properties live in script code: nobody to ask before the script assemblies load.
    if (s_ReapplyCall != nullptr && HasGameManagerAt(kScriptAssemblyManagerSlot))
        s_ReapplyCall(this);
}

void RectTransform::ResetWithScriptCallback()
{
    GameObject* go = GetGameObjectPtr();
    Component* renderer = go != nullptr ? go->FindComponentExact(kClassID_SpriteRenderer) : nullptr;
    if (renderer == nullptr || s_SpriteSource == nullptr)
        return;
    SpriteFrame sprite;
    if (!s_SpriteSource(renderer, sprite))
    {
        SetSizeDeltaIfChanged(Vector2f(1.0f, 1.0f));
        return;
    }
    // A sprite of 200 by 100 pixels at 100 pixels per unit gives a size delta of 2 by 1. With
    // bounds centred on the origin and an extent of 1 by 0.5, the pivot below becomes (0.5, 0.5).
    const float width = sprite.rect.width / sprite.pixelsToUnits;
    const float height = sprite.rect.height / sprite.pixelsToUnits;
    SetSizeDeltaIfChanged(Vector2f(width, height));
    // The pivot is a fraction of the size, so a side of zero would divide by zero.
    if (width == 0.0f || height == 0.0f)
        return;
    // The pivot that puts the sprite's lower-left corner on the rectangle's.
    SetPivotIfChanged(Vector2f(-(sprite.boundsCenter.x - sprite.boundsExtent.x) / width,
                               -(sprite.boundsCenter.y - sprite.boundsExtent.y) / height));
}

Rectf RectTransform::GetRect()
{
    // An all-zero rectangle stands for "not computed yet", so one that really is empty is
    // recomputed at each call. The update can move the transform and send its change message from
    // inside this getter.
    if (m_CachedRect == Rectf{})
        UpdateRect();
    return m_CachedRect;
}

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent;
    if (RectTransform* father = AsRectTransform(GetParent()))
        parent = father->GetRect();
    // Without a RectTransform father the parent rectangle is all zero, and the anchors have no
    // effect. With a father from x = -100 and 200 wide, anchors 0 and 1, a size delta of -20 and a
    // pivot of 0.5, x becomes -100 + 10 = -90 and the width 200 - 20 = 180.
    const float minX = parent.x + parent.width * m_AnchorMin.x;
    const float minY = parent.y + parent.height * m_AnchorMin.y;
    const float maxX = parent.x + parent.width * m_AnchorMax.x;
    const float maxY = parent.y + parent.height * m_AnchorMax.y;
    Rectf r;
    r.x = minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    r.width = maxX - minX + m_SizeDelta.x;
    r.height = maxY - minY + m_SizeDelta.y;
    return r;
}

Vector3f RectTransform::DrivenPosition(const Rectf& r) const
{
    // The local position is where the pivot lies in the father's space; z is not part of the
    // layout and is kept.
    return Vector3f{r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z};
}

// Returns bit 0x1 when the local position moved and bit 0x2 when the cached rectangle changed;
// callers go on to the children for the second one alone.
int RectTransform::UpdateRect()
{
    int result = 0;
    const Rectf r = GetRectInParentSpace();
    const Vector3f driven = DrivenPosition(r);
    if (!(m_LocalPosition == driven))
    {
        // Stored before the message goes out, so a handler that compares the position with the
        // layout finds no difference to absorb.
        m_LocalPosition = driven;
        AddPendingChanges(kChangedPosition);
        if (GetGameObjectPtr() != nullptr)
            SendTransformChanged(kChangedByLayout | kChangedPosition);
        result |= 0x1;
    }
    // Taken relative to the pivot, so x is -width * pivot.x. A plain move leaves this rectangle
    // equal, and the children, laid out in this space, need no update.
    const Rectf local{r.x - driven.x, r.y - driven.y, r.width, r.height};
    if (!(local == m_CachedRect))
    {
        m_CachedRect = local;
        result |= 0x2;
    }
    return result;
}

void RectTransform::UpdateChildren(Transform* transform)
{
    const int count = transform->GetChildrenCount();
    // The dispatch below runs handlers that may change the list, so the live count is checked as
    // well; children appended meanwhile are left out.
    for (int i = 0; i < count && i < transform->GetChildrenCount(); ++i)
    {
        RectTransform* child = AsRectTransform(transform->GetChild(i));
        if (child == nullptr)
            continue;
        if (child->UpdateRect() & 0x2)
        {
            UpdateChildren(child);
            DispatchDimensionsChange(child);
        }
    }
}

void RectTransform::UpdateRectAndNotify()
{
    if (UpdateRect() & 0x2)
    {
        // The children are brought up to date before this object reports, so its receivers see a
        // finished subtree.
        UpdateChildren(this);
        DispatchDimensionsChange(this);
    }
}

void RectTransform::SetAnchoredPositionIfChanged(const Vector2f& position)
{
    if (ApproximatelyEqual(m_AnchoredPosition, position))
        return;
    m_AnchoredPosition = position;
    UpdateRectAndNotify();
}

void RectTransform::SetSizeDeltaIfChanged(const Vector2f& sizeDelta)
{
    if (ApproximatelyEqual(m_SizeDelta, sizeDelta))
        return;
    m_SizeDelta = sizeDelta;
    UpdateRectAndNotify();
}

void RectTransform::SetPivotIfChanged(const Vector2f& pivot)
{
    if (ApproximatelyEqual(m_Pivot, pivot))
        return;
    m_Pivot = pivot;
    UpdateRectAndNotify();
}

void RectTransform::OnTransformChanged(uint32_t mask)
{
    if (mask & kChangedParent)
    {
        UpdateRectAndNotify();
        return;
    }
    // Passes only when the position bit is the one bit set among those of 0xC1; other masks are
    // not taken as a direct move of the position.
    if ((mask & 0xC1) != kChangedPosition)
        return;
    // Adds back what the layout does not explain. With an anchored x of 10, a driven x of 10 and a
    // local x moved to 15, the anchored x becomes 15, and the layout then arrives at the written
    // position.
    const Vector3f driven = DrivenPosition(GetRectInParentSpace());
    SetAnchoredPositionIfChanged(Vector2f(m_AnchoredPosition.x + (m_LocalPosition.x - driven.x),
                                          m_AnchoredPosition.y + (m_LocalPosition.y - driven.y)));
}

RectTransform::ReparentState RectTransform::SaveBeforeReparent()
{
    ReparentState state;
    // Has to run while the old father is still linked, since both values depend on it.
    state.rect = GetRect();
    state.worldPosition = GetWorldPosition();
    return state;
}

void RectTransform::RestoreAfterReparent(const ReparentState& state)
{
    // Lays out under the new father first to learn how far the size is off. A rectangle 100 wide
    // that stretches to 150 there gets 50 taken from its size delta, and the second update
    // restores the width of 100.
    UpdateRect();
    m_SizeDelta.x += state.rect.width - m_CachedRect.width;
    m_SizeDelta.y += state.rect.height - m_CachedRect.height;
    UpdateRect();

    const Vector3f delta = state.worldPosition - GetWorldPosition();
    const Matrix4x4f m = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The offset is a direction, so only the 3 by 3 part of the matrix is applied and its
    // translation is left out.
    m_AnchoredPosition.x += m.Get(0, 0) * delta.x + m.Get(0, 1) * delta.y + m.Get(0, 2) * delta.z;
    m_AnchoredPosition.y += m.Get(1, 0) * delta.x + m.Get(1, 1) * delta.y + m.Get(1, 2) * delta.z;
    UpdateRectAndNotify();
}

OLVEX_IMPLEMENT_SERIALIZE(RectTransform)
