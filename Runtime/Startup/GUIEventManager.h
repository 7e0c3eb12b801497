#pragma once
// The GUI event queue: value records of pointer and key events for the immediate-mode GUI and
// the scripts' event API, in one process-wide first-in first-out queue.
//
// Owns: the queue (label Input), created by the start-up hooks and freed by the shutdown hooks;
// every queued record owns its command-name copy.
// Threads: main thread only. The player loop clears the queue at the end of every frame, so an
// event lives for at most one frame.
// Failures: records of type none (11) or 16 are dropped when queued; popping an empty queue
// answers false and leaves the caller's record as it was.

#include <cstdint>
#include <cstddef>
#include <deque>

enum GUIEventType : int64_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventNone = 11,
    kGUIEventUsed = 12,
    kGUIEventIgnored = 16,
};

struct GUIEventRecord
{
    int64_t type = kGUIEventNone;
    float mousePosition[2] = {0.0f, 0.0f}; // pixels, origin at the top left
    float delta[2] = {0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    char* commandName = nullptr; // owned copy, may be null

    GUIEventRecord() = default;
    GUIEventRecord(const GUIEventRecord& other);
    GUIEventRecord& operator=(const GUIEventRecord& other);
    ~GUIEventRecord();

    // Replaces the command name with a copy of name (null clears it).
    void SetCommandName(const char* name);
};

class GUIEventManager
{
public:
    void QueueEvent(const GUIEventRecord& record);
    bool PopEvent(GUIEventRecord& out);
    int GetEventCount() const { return static_cast<int>(m_Events.size()); }
    // index < GetEventCount().
    GUIEventRecord& GetEventAt(int index) { return m_Events[static_cast<size_t>(index)]; }
    void RemoveEventAt(int index);
    void Clear() { m_Events.clear(); }

private:
    std::deque<GUIEventRecord> m_Events;
};

// Null before the start-up hooks ran and after the shutdown hooks.
GUIEventManager* GUIEventManagerInstance();
