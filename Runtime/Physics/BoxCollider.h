#pragma once
// BoxCollider (class 65): a box of m_Size (full edge lengths) around m_Center in the game
// object's local space, scaled by the transform's world scale. Every UI widget has one; the
// touch road finds widgets by casting rays against these boxes.
//
// Serialized form, class version 2: the Collider fields, aligned to 4, m_Size then m_Center
// (Vector3f each). Older versions stored m_Extents (half the size).
// Threads: main thread only. Failures: none of its own; half extents never reach the kit below
// 2^-23, so a zero size or scale still makes a (thin) box.

#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
public:
    static constexpr int kClassID = kClassID_BoxCollider;
    static constexpr float kMinimumHalfExtent = 1.1920929e-7f;

    BoxCollider(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    void ResetWithScriptCallback() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "BoxCollider"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    physx::PxTransform GetShapeWorldPose(const Transform& transform) const override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // |world scale x factor x size / 2| per axis, at least 2^-23.
    Vector3f GetScaledHalfExtents(const Vector3f& factor) const;

private:
    void ApplyHalfExtents();

    Vector3f m_Center;
    Vector3f m_Size;
};

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center", 0);
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        if (transfer.IsStoredVersionAtMost(1))
        {
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents", 0);
            m_Size = extents * 2.0f;
        }
}
