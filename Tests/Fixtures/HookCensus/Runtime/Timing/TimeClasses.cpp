#include "Runtime/Loading/LoadHooks.h"

namespace
{
void OnSceneLoaded() {}
void Collect() {}
double Now() { return 0.0; }
} // namespace

void InitializeTimeClasses()
{
    GetLoadHooks().sceneLoaded = &OnSceneLoaded;
    SetClockSource(&Now);
    // Neither a comment nor a string fills a hook:
    // GetLoadHooks().collectGarbage = &Collect; SetFrameLookup(&Lookup);
    const char* text = "GetLoadHooks().collectGarbage = &Collect; SetFrameLookup(&Lookup);";
    (void)text;
    UnloadSteps steps;
    steps.collectGarbage = &Collect;
    LoadTimer timer;
    timer.SetWaitCallback(5);
}
