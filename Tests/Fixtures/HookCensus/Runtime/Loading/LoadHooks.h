#pragma once
// A small tree for the hook census's own test (Tests/scripts/hook-census-test): the hooks a scene
// load runs, some filled by the product, some only by the test.

// Told of every load (an interface a higher area implements).
class LoadObserver
{
public:
    virtual ~LoadObserver() = default;
    virtual void Loaded() = 0;
};

// What a scene load asks of the areas above it.
struct LoadHooks
{
    // Filled by the timing area (TimeClasses.cpp).
    void (*sceneLoaded)() = nullptr;
    // Filled in order by the audio area (AudioHooks.cpp).
    void (*audioChange)() = nullptr;
    // Filled by the test only: the product resets it, and fills only a same-named member of
    // another struct.
    void (*collectGarbage)() = nullptr;
    // Not a hook.
    int count = 0;
    // Filled by the test only.
    LoadObserver* observer = nullptr;
};

// A record that points at an observer: data, not a hook, though the test fills it.
struct LoadRecord
{
    LoadObserver* observer = nullptr;
};
LoadHooks& GetLoadHooks();

// A struct whose member has a hook's name.
struct UnloadSteps
{
    void (*collectGarbage)() = nullptr;
};

// The frame a load waits for; filled by the test only (the product resets it).
using FrameLookup = int (*)(int frame);
void SetFrameLookup(FrameLookup lookup);

// The clock of a load's timing; filled by the timing area.
void SetClockSource(double (*clock)());

// A queue whose wait the test watches; the product calls only the same-named setter of another
// class, which is no hook.
class LoadQueue
{
public:
    void SetWaitCallback(void (*callback)());
};
class StreamQueue : public LoadQueue
{
};
class LoadTimer
{
public:
    void SetWaitCallback(int milliseconds);
};
