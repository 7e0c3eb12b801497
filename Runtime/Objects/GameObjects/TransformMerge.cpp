// Merging a surplus transform into the one a game object keeps.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/Transform.h"

// Moves source's place in the hierarchy onto target and leaves source with no father and no
// children, so the caller can remove and destroy it.
void MergeTransformInto(Transform* source, Transform* target, bool copyLocalPose)
{
    target->m_SendTransformChangedMessage = source->m_SendTransformChangedMessage;

    // A fatherless target takes source's own index in the father's list, so sibling order holds:
    // in [A, source, B] it lands at 1. A target that already has a father stays there, and source
    // is just erased from its list.
    if (Transform* father = source->m_Father)
    {
        source->m_Father = nullptr;
        const int index = father->FindChild(source);
        if (target->m_Father == nullptr && index < father->GetChildrenCount())
        {
            father->m_Children[index] = target;
            target->m_Father = father;
        }
        else
            father->EraseChild(source);
    }

    for (size_t i = 0; i < source->m_Children.size(); ++i)
    {
        Transform* child = source->m_Children[i];
        // A child target already lists is skipped, so it never appears twice; the others are
        // appended in source's order.
        if (target->FindChild(child) < target->GetChildrenCount())
            continue;
        child->m_Father = target;
        target->m_Children.push_back(child);
    }
    source->m_Children.clear();

    if (!copyLocalPose)
        return;
    target->m_LocalPosition = source->m_LocalPosition;
    target->m_PendingChanges |= kChangedPosition;
    if (RectTransform* rect = AsRectTransform(target))
        rect->SetAnchoredPositionIfChanged(Vector2f(source->m_LocalPosition.x, source->m_LocalPosition.y));
    target->m_LocalRotation = source->m_LocalRotation;
    target->m_LocalScale = source->m_LocalScale;
    target->m_PendingChanges |= kChangedRotation | kChangedScale;
    target->RecomputeScaleType();
}

// Reduces the object to one transform in a single pass and puts it first. The pose is copied only
// when the two classes first meet; every other merge moves just the hierarchy.
void GameObject::CheckTransformComponents(GameObject* go, bool preferLaterTransform)
{
    Transform* kept = nullptr;
    int keptClass = 0;
    bool merged = false;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        const int classID = go->GetComponentClassIDAtIndex(i);
        Component* component = go->GetComponentAtIndex(i);
        if (component == nullptr || (classID != kClassID_Transform && classID != kClassID_RectTransform))
            continue;
        Transform* other = static_cast<Transform*>(component);
        if (kept == nullptr)
        {
            kept = other;
            keptClass = classID;
            continue;
        }
        if (classID == keptClass || merged)
        {
            MergeTransformInto(other, kept, false);
            // Stepping back lets the loop's increment land on the component that slid into the
            // freed index.
            go->RemoveComponentAtIndex(i--);
            DestroyObjectNow(other);
            continue;
        }
        // A Transform and a RectTransform meet for the first time: the local pose moves over.
        if (keptClass == kClassID_RectTransform && !preferLaterTransform)
        {
            MergeTransformInto(other, kept, true);
            go->RemoveComponentAtIndex(i--);
            DestroyObjectNow(other);
        }
        else
        {
            // The later transform survives when the kept one is a plain Transform, or when
            // preferLaterTransform is set. With kept at 0 and other at 2, removal shifts other to
            // 1, and the loop goes on at 2.
            MergeTransformInto(kept, other, true);
            go->RemoveComponentAtIndex(go->GetComponentIndex(kept));
            DestroyObjectNow(kept);
            --i; // the kept entry stood before this one
            kept = other;
            keptClass = classID;
        }
        merged = true;
    }
    if (kept != nullptr)
        go->SwapComponents(go->GetComponentIndex(kept), 0);
}
