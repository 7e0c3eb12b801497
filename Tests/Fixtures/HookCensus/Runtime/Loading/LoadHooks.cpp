/*
 * Keeps the load hooks, frame lookup and clock source in file-local variables; a reset nulls the
 * collectGarbage hook and the lookup and touches nothing else.
 */
#include "Runtime/Loading/LoadHooks.h"

namespace
{
LoadHooks s_Hooks;
FrameLookup s_Lookup = nullptr;
double (*s_Clock)() = nullptr;
} // namespace

LoadHooks& GetLoadHooks() { return s_Hooks; }
void SetFrameLookup(FrameLookup lookup) { s_Lookup = lookup; }
void SetClockSource(double (*clock)()) { s_Clock = clock; }

// A reset fills nothing.
void ResetLoadHooks()
{
    GetLoadHooks().collectGarbage = nullptr;
    SetFrameLookup(nullptr);
}
