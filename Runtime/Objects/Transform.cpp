/*
 * Links a child in both directions at once; one that already has a father stays where it is.
 */
#include "Runtime/Objects/Transform.h"

Transform::Transform(int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), m_Father(nullptr), m_Children(kMemTransform)
{
}

void Transform::LinkChild(Transform* child)
{
    if (child == nullptr || child->m_Father != nullptr || child == this)
        return;
    child->m_Father = this;
    m_Children.push_back(child);
}
