#pragma once
// DelayedCallManager: runs callbacks later: after a delay in game time, repeatedly at a rate, at
// a later frame, at a particular pass of the frame, or when the manager is cleared. Each call is
// bound to an engine object by instance id; a call whose object is gone is dropped with its
// cleanup instead of being run. Script Start calls, Invoke and InvokeRepeating, coroutine waits
// and delayed destruction are built on it; the player loop runs its passes with the masks below.
//
// Owns: the queue of call records (label Manager), each owning its user data until its cleanup
// runs. Global manager slot 8.
// Threads: main thread only; no locks.
// Failures: calls for destroyed objects are dropped with their cleanup; nothing is reported.
//
// Clocks come from a DelayedCallTimeSource that the time manager installs; without one every
// clock reads 0 and the frame count 0.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Services/Containers/NodePoolAllocator.h"

#include <cstdint>
#include <map>

typedef void (*DelayedCallback)(Object* object, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
typedef bool (*DelayedCallPredicate)(void* userData, void* predicateData);

// Mode bits: how the due time is computed when scheduling, and which passes may run the call.
enum DelayedCallMode : int
{
    kDelayedCallFixedStep = 0x1,   // due clock includes the fixed-step clock; runs after each fixed step
    kDelayedCallUpdate = 0x2,      // due clock includes the frame clock; runs in the update passes
    kDelayedCallStartOfFrame = 0x4, // runs in the pass before the fixed steps
    kDelayedCallNextFrame = 0x8,   // not before the next frame
    kDelayedCallAfterLoad = 0x10,  // runs in the pass after a scene load
    kDelayedCallEndOfFrame = 0x20, // runs in the end-of-frame pass
    kDelayedCallRunOnClear = 0x40, // the callback also runs when the manager is cleared
};

// The clocks the time manager keeps (seconds) and its frame count.
class DelayedCallTimeSource
{
public:
    virtual ~DelayedCallTimeSource() = default;
    virtual double GetFixedStepTime() const = 0; // time of the current fixed step
    virtual double GetFrameTime() const = 0;     // time of the current frame
    virtual double GetCurrentTime() const = 0;   // the fixed-step clock while fixed steps run, else the frame clock
    virtual int32_t GetFrameCount() const = 0;
};
void SetDelayedCallTimeSource(DelayedCallTimeSource* source);
DelayedCallTimeSource* GetDelayedCallTimeSource();

class DelayedCallManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_DelayedCallManager;

    DelayedCallManager(int memoryLabel, ObjectCreationMode mode);
    ~DelayedCallManager() override; // frees the records left without running anything
    int ClassIDOfInstance() const override { return kClassID; }
    // Clears the queue (ClearAll), then leaves the manager table.
    void ReleaseOnMainThread() override;

    void Schedule(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup, int mode,
                  float delay, float repeatRate);
    // One pass: runs the due calls whose mode shares a bit with the mask.
    virtual void Update(int mask);
    // Removes, with their cleanup and without their callback, the object's calls to the callback
    // that the predicate approves (all of them without a predicate).
    void Cancel(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate, void* predicateData);
    void CancelEither(InstanceID object, DelayedCallback first, DelayedCallback second);
    bool HasCall(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                 void* predicateData) const;
    // In queue order: the callback of RunOnClear calls whose object exists, then every cleanup.
    void ClearAll();

    size_t GetQueueSize() const { return m_Queue.size(); }
    int32_t GetPassCounter() const { return m_PassCounter; }

private:
    struct Callback
    {
        double dueTime;
        int32_t earliestFrame; // -1 for none
        float repeatRate;
        bool repeating;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        InstanceID object;
        int32_t mode;
        int32_t scheduledInPass;
    };
    typedef std::multimap<double, Callback, std::less<double>, NodePoolAllocator<std::pair<const double, Callback>>>
        Queue;

    template <class Match>
    void RemoveMatching(Match match);

    Queue m_Queue;
    int32_t m_PassCounter;
    Queue::iterator m_Next; // the record the running pass visits next
};

// The manager in slot 8 of the manager table, or null.
DelayedCallManager* GetDelayedCallManager();
