#pragma once
// Transform: the component that places a game object in the parent-child hierarchy. What is
// here is what the activation pass reads: the father and the children in order. Positions,
// rotations, scales, world matrices and re-parenting with their notifications are not here yet.
// Threads: main thread only.

#include "Runtime/Objects/GameObject.h"

class Transform : public Component
{
public:
    static constexpr int kClassID = kClassID_Transform;

    Transform(int memoryLabel, ObjectCreationMode mode);

    int ClassIDOfInstance() const override { return kClassID; }

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index]; }
    // Appends child under this transform; the child must have no father. No notification
    // is sent and no activation runs: callers refresh activation themselves.
    void LinkChild(Transform* child);

private:
    Transform* m_Father;
    dynamic_array<Transform*> m_Children;
};
