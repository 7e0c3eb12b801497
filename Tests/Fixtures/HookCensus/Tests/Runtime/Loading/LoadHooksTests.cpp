#include "Runtime/Loading/LoadHooks.h"

namespace
{
void Fake() {}
int FakeLookup(int frame) { return frame; }
double FakeClock() { return 1.0; }
struct FakeObserver final : LoadObserver
{
    void Loaded() override {}
};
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
    static FakeObserver observer;
    hooks.observer = &observer;
    LoadRecord record;
    record.observer = &observer;
    LoadQueue queue;
    queue.SetWaitCallback(&Fake);
}
