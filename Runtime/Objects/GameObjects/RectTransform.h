#pragma once
// RectTransform: the transform of rectangle layout. Anchors in the father's rectangle, an
// anchored position, a size delta and a pivot give its rectangle and drive its local x and y;
// a change of size reaches the RectTransform children, which are told before their fathers.
//
// Threads: main thread only.

#include "Runtime/Objects/GameObjects/Transform.h"

struct Rectf
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    friend bool operator==(const Rectf&, const Rectf&) = default;
};

class RectTransform;

// The script side's "SendReapplyDrivenProperties" of the class RectTransform; the scripting
// bridge installs it.
typedef void (*ReapplyDrivenPropertiesCall)(RectTransform* rectTransform);
void SetReapplyDrivenPropertiesCall(ReapplyDrivenPropertiesCall call);

// What fitting a rectangle to a sprite needs of the sprite a sprite renderer shows.
struct SpriteFrame
{
    Rectf rect; // in pixels
    float pixelsToUnits = 1.0f;
    Vector3f boundsCenter; // bounds around the origin
    Vector3f boundsExtent;
};
// Fills the frame of the renderer's sprite, loading it when needed; false when the renderer
// shows none. The sprite code installs it.
typedef bool (*SpriteFrameSource)(Component* spriteRenderer, SpriteFrame& out);
void SetSpriteFrameSource(SpriteFrameSource source);

class RectTransform : public Transform
{
public:
    static constexpr int kClassID = kClassID_RectTransform;

    // What re-parenting keeping the world pose remembers before the move.
    struct ReparentState
    {
        Rectf rect;
        Vector3f worldPosition;
    };

    RectTransform(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    // Fits the rectangle to the sprite of a sprite renderer on the same game object.
    void ResetWithScriptCallback() override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnMessageMaskChanged(int mask) override;
    void OnDeactivated(int deactivationMode) override;

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Layout inputs written directly, as loading does; UpdateRectAndNotify applies them.
    void SetAnchorsRaw(const Vector2f& anchorMin, const Vector2f& anchorMax)
    {
        m_AnchorMin = anchorMin;
        m_AnchorMax = anchorMax;
    }
    void SetSizeDeltaRaw(const Vector2f& sizeDelta) { m_SizeDelta = sizeDelta; }
    const Rectf& GetCachedRect() const { return m_CachedRect; }

    Rectf GetRect();
    Rectf GetRectInParentSpace();
    int UpdateRect();
    void UpdateRectAndNotify();
    void SetAnchoredPositionIfChanged(const Vector2f& position);
    void SetSizeDeltaIfChanged(const Vector2f& sizeDelta);
    void SetPivotIfChanged(const Vector2f& pivot);
    void OnTransformChanged(uint32_t mask);
    ReparentState SaveBeforeReparent();
    void RestoreAfterReparent(const ReparentState& state);
    // Asks the script side to re-apply what drives this rectangle, once script assemblies exist.
    void SendReapplyDrivenProperties();

    static void InitializeClass();

    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "RectTransform"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Transform::Transfer(transfer);
        transfer.Transfer(m_AnchorMin, "m_AnchorMin", 0);
        transfer.Transfer(m_AnchorMax, "m_AnchorMax", 0);
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0);
        transfer.Transfer(m_SizeDelta, "m_SizeDelta", 0);
        transfer.Transfer(m_Pivot, "m_Pivot", 0);
    }

private:
    void SetDefaults();
    Vector3f DrivenPosition(const Rectf& inParent) const;
    static void UpdateChildren(Transform* transform);

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// The same object when it is a RectTransform, else null (also for null).
RectTransform* AsRectTransform(Transform* transform);
