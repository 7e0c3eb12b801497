#include "Runtime/Loading/LoadHooks.h"

namespace
{
void Fake() {}
int FakeLookup(int frame) { return frame; }
double FakeClock() { return 1.0; }
} // namespace

void FillEveryHook()
{
    LoadHooks& hooks = GetLoadHooks();
    hooks.sceneLoaded = &Fake;
    hooks.audioChange = &Fake;
    hooks.collectGarbage = &Fake;
    hooks.count = 3;
    SetFrameLookup(&FakeLookup);
    SetClockSource(&FakeClock);
}
