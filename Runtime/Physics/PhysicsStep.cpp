/*
 * Small helpers around process-wide tables and flags: the ban on immediate destruction, the
 * per-class switch for transform messages, the lookup of derived classes and the player-loop hook
 * slots.
 */
#include "Runtime/Physics/PhysicsStep.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"

ForbidImmediateDestroyScope::ForbidImmediateDestroyScope() : m_Previous(IsImmediateDestroyForbidden())
{
    SetImmediateDestroyForbidden(true);
}

ForbidImmediateDestroyScope::~ForbidImmediateDestroyScope()
{
    // Restoring the saved value lets scopes nest: an inner scope puts back true, and the outermost
    // one lifts the ban.
    SetImmediateDestroyForbidden(m_Previous);
}

void SetTransformChangedMessages(int classID, bool on)
{
    if (HasMessageRegistry())
        GetMessageHandlerTable().SetSupported(classID, kOnTransformChanged.messageID, on);
}

void SetTransformChangedMessages(const std::vector<int>& classIDs, bool on)
{
    for (int classID : classIDs)
        SetTransformChangedMessages(classID, on);
}

std::vector<int> FindConcreteDerivedClasses(int baseClassID)
{
    dynamic_array<int> derived(kMemTempAlloc);
    FindDerivedClasses(baseClassID, derived, true);
    // The result is copied out of the temporary allocator, so callers may keep it.
    return std::vector<int>(derived.begin(), derived.end());
}

void InstallPlayerLoopHook(int slot, PlayerLoopHook hook)
{
    GetPlayerLoopHookTable().hooks[slot] = hook;
}

void RemovePlayerLoopHook(int slot, PlayerLoopHook hook)
{
    PlayerLoopHookTable& table = GetPlayerLoopHookTable();
    if (table.hooks[slot] == hook)
        table.hooks[slot] = nullptr;
}
