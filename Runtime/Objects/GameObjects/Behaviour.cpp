/*
 * Keeps a behaviour's manager registration in step with its enabled flag and its game object's
 * activity: waking and toggling go through UpdateManagerRegistration, while deactivation removes
 * it directly.
 */
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Serialize/ConvertingRead.h"

bool Behaviour::IsGameObjectActive() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

void Behaviour::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::ApplyEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::UpdateManagerRegistration(bool active)
{
    if (active)
    {
        if (m_IsAdded == m_Enabled)
            return;
        if (m_Enabled && !m_IsAdded)
        {
            // The flag changes before the call, so a nested update from inside AddToManager finds
            // the behaviour already added and does not add it again.
            m_IsAdded = 1;
            AddToManager();
        }
        else if (m_IsAdded && !m_Enabled)
        {
            m_IsAdded = 0;
            RemoveFromManager();
        }
        return;
    }
    if (m_IsAdded)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

void Behaviour::OnDeactivated(int)
{
    if (m_IsAdded)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

OLVEX_IMPLEMENT_SERIALIZE(Behaviour)
