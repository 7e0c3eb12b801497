/*
 * Keeps delayed calls in a multimap sorted by due time and runs the ones a pass allows. Schedule
 * turns the mode bits and the delay into a due time and an earliest frame; Update then walks from
 * the earliest record and stops at the first one due later than now. Callbacks and cleanups may
 * call back into the manager in the middle of a pass, so the walk's position lives in m_Next,
 * where RemoveMatching and ClearAll can move it. The pass counter keeps a call scheduled during a
 * pass from running in that same pass.
 */
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace
{
DelayedCallTimeSource* s_TimeSource = nullptr;

// Published before main, so the registration list gives class 98 its factory.
const bool s_DelayedCallPublished = (PublishClassCallbacks(kClassID_DelayedCallManager, &ProduceObject<DelayedCallManager>,
                                                sizeof(DelayedCallManager), nullptr, nullptr, nullptr),
                          true);

double FixedStepTime() { return s_TimeSource != nullptr ? s_TimeSource->GetFixedStepTime() : 0.0; }
double FrameTime() { return s_TimeSource != nullptr ? s_TimeSource->GetFrameTime() : 0.0; }
double CurrentTime() { return s_TimeSource != nullptr ? s_TimeSource->GetCurrentTime() : 0.0; }
int32_t FrameCount() { return s_TimeSource != nullptr ? s_TimeSource->GetFrameCount() : 0; }
} // namespace

void SetDelayedCallTimeSource(DelayedCallTimeSource* source) { s_TimeSource = source; }
DelayedCallTimeSource* GetDelayedCallTimeSource() { return s_TimeSource; }

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetGameManagerAt(kDelayedCallManagerSlot));
}

// m_Next is initialised from m_Queue, so m_Queue has to stay declared before it in the class.
DelayedCallManager::DelayedCallManager(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode), m_PassCounter(0), m_Next(m_Queue.end())
{
    (void)s_DelayedCallPublished;
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::ReleaseOnMainThread()
{
    // Cleared while the manager is still in its slot, so callbacks run by ClearAll can still reach
    // it through GetDelayedCallManager.
    ClearAll();
    GlobalGameManager::ReleaseOnMainThread();
}

void DelayedCallManager::Schedule(DelayedCallback callback, InstanceID object, void* userData,
                                  DelayedCallCleanup cleanup, int mode, float delay, float repeatRate)
{
    // DBL_MAX is the neutral start for the minimum below. With both clock bits set the earlier
    // clock wins: fixed step 1.98 and frame 2.00 give base 1.98, so a delay of 0.5 is due at 2.48.
    double base = DBL_MAX;
    if (mode & kDelayedCallFixedStep)
        base = FixedStepTime();
    if (mode & kDelayedCallUpdate)
        base = std::min(FrameTime(), base);
    if ((mode & (kDelayedCallFixedStep | kDelayedCallUpdate)) == 0)
        base = CurrentTime();

    Callback record;
    record.dueTime = base + delay;
    record.earliestFrame = (mode & kDelayedCallNextFrame) ? FrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    // Only a rate of exactly 0 makes a one-shot call.
    record.repeating = repeatRate != 0.0f;
    record.userData = userData;
    record.callback = callback;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    // Update raises the counter before it runs anything, so a call scheduled by a callback carries
    // the running pass's number and is skipped until the next pass, even with delay 0.
    record.scheduledInPass = m_PassCounter;
    // A multimap inserts after the records with an equal key: equal due times run in the order
    // they were scheduled.
    m_Queue.insert(std::make_pair(record.dueTime, record));
}

void DelayedCallManager::Update(int mask)
{
    // Time and frame are read once, so the limit of the pass doesn't move while callbacks run.
    const double now = CurrentTime();
    const int32_t frame = FrameCount();
    ++m_PassCounter;

    Queue::iterator it = m_Queue.begin();
    while (it != m_Queue.end() && it->first <= now)
    {
        m_Next = std::next(it);
        // A copy, because the erase below destroys the queued record before its callback and
        // cleanup are used.
        const Callback record = it->second;
        if ((record.mode & mask) == 0 || record.scheduledInPass == m_PassCounter || frame < record.earliestFrame)
        {
            it = m_Next;
            continue;
        }
        // Callbacks and cleanups may schedule, cancel or query calls: the record is out of the
        // queue before they run, and the pass goes on from m_Next, which cancelling moves.
        Object* object = FindLoadedObject(record.object);
        if (object == nullptr)
        {
            m_Queue.erase(it);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        else if (record.repeating)
        {
            Callback again = record;
            // Counted from the old due time, not from now, so a late pass doesn't shift the
            // rhythm: due 1.0, rate 0.5, run at 1.1 gives 1.5, not 1.6.
            again.dueTime += record.repeatRate;
            if (record.mode & kDelayedCallNextFrame)
                again.earliestFrame = frame + 1;
            // Queued before the callback runs, so the callback can cancel its own repetition. If
            // the new record sorts before m_Next, this pass doesn't visit it.
            m_Queue.insert(std::make_pair(again.dueTime, again));
            m_Queue.erase(it);
            record.callback(object, record.userData); // the copy still owns the user data
        }
        else
        {
            m_Queue.erase(it);
            record.callback(object, record.userData);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        it = m_Next;
    }
    m_Next = m_Queue.end();
}

template <class Match>
void DelayedCallManager::RemoveMatching(Match match)
{
    // Cleanups run after the queue is consistent again, since they may touch it.
    std::vector<Callback> removed;
    for (Queue::iterator it = m_Queue.begin(); it != m_Queue.end();)
    {
        if (!match(it->second))
        {
            ++it;
            continue;
        }
        removed.push_back(it->second);
        // Erasing the record the running pass visits next would leave m_Next dangling, so it steps
        // on first.
        if (it == m_Next)
            ++m_Next;
        it = m_Queue.erase(it);
    }
    for (const Callback& record : removed)
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
}

void DelayedCallManager::Cancel(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                void* predicateData)
{
    RemoveMatching([&](const Callback& record) {
        return record.object == object && record.callback == callback &&
               (predicate == nullptr || predicate(record.userData, predicateData));
    });
}

void DelayedCallManager::CancelEither(InstanceID object, DelayedCallback first, DelayedCallback second)
{
    RemoveMatching([&](const Callback& record) {
        return record.object == object && (record.callback == first || record.callback == second);
    });
}

bool DelayedCallManager::HasCall(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                 void* predicateData) const
{
    for (const auto& entry : m_Queue)
    {
        const Callback& record = entry.second;
        // A one-shot call is not found from inside its own callback, since Update has already
        // erased it; a repeating one is, through its queued successor.
        if (record.object == object && record.callback == callback &&
            (predicate == nullptr || predicate(record.userData, predicateData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Taken out first: what the callbacks schedule or cancel meanwhile concerns the new queue.
    Queue pending;
    pending.swap(m_Queue);
    // If a callback of a running pass clears the manager, this makes Update's loop end right after
    // that callback.
    m_Next = m_Queue.end();
    for (const auto& entry : pending)
    {
        const Callback& record = entry.second;
        if (record.mode & kDelayedCallRunOnClear)
            if (Object* object = FindLoadedObject(record.object))
                record.callback(object, record.userData);
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
}
