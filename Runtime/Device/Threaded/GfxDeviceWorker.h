#pragma once
// GfxDeviceWorker: owns the real device behind a GfxDeviceClient and replays the client's command
// stream on it, on the render thread "OlvexGfxDeviceWorker" (or, without one, on the caller's).
// It also carries what flows back to the main thread: results of synchronous commands (written
// into the caller's cells before the reply signal), the frame-shown signal and the CPU fences.
//
// Threads: RunCommand on the render thread only; the Wait* calls on the main thread only.
// Failures: a code outside the commands the worker carries is reported ("Gfx command not
// handled: ...") and skipped; Start answers null when no real device could be made.

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/Threaded/GfxCommandStream.h"
#include "Runtime/Device/GfxDeviceTypes.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <cstdint>
#include <vector>

class GfxDevice;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int replayLevels, ThreadedRingBuffer* mainStream);
    // Ends the thread (after the client's quit), then destroys the real device.
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(uint32_t lastCode, uint32_t code, ThreadedRingBuffer* reader);
    virtual int ThreadAffinity() { return -1; }
    virtual int ThreadPriority() { return 2; }
    virtual void RunUntilQuit();

    // Creates the real device; with runThread the device's context moves to a new render thread
    // that runs the stream until quit.
    GfxDevice* Start(int rendererKind, bool runThread);
    // Executes exactly one command of the reader.
    void RunCommand(ThreadedRingBuffer* reader);

    // Replays a list on the calling thread (no render thread): returns after its end.
    void ReplayNow(ThreadedDisplayList* list);
    int ReplayDepth() const { return m_ReplayDepth; }

    void WaitForReply() { m_ReplySemaphore.WaitForSignal(); }
    void WaitForPresent() { m_FrameShownSemaphore.WaitForSignal(); }
    // Returns once the worker has passed fence (signed difference: the counters may wrap).
    void WaitForFence(uint32_t fence);
    void CopyStatsMirror(GfxDeviceStats& out);

    GfxDevice* RealDevice() const { return m_RealDevice; }
    bool HasThread() const { return m_Thread != nullptr; }
    bool QuitRequested() const { return m_Quit.load(); }
    uint32_t FencesPassed() const { return m_FencesPassed.load(); }
    void StartFenceCountAt(uint32_t count) { m_FencesPassed.store(count); }

private:
    static void* ThreadMain(void* worker);
    // A payload that follows a record: by reference, inline in the ring, or streamed into the
    // scratch array (main stream only, when longer than half the ring).
    const void* ReadPayload(GfxStreamReader& reader, uint32_t size, bool byReference);
    // Texture payloads are large and rare: their scratch memory is not kept.
    void ReleaseScratch();
    template <class Buffer>
    void UpdateBuffer(GfxStreamReader& reader);
    // A range written through the client's staging block, checked against the buffer's size.
    template <class Buffer>
    void WriteBufferRange(GfxStreamReader& reader);
    // Makes the list the stream read next, one replay level down; false when every level is taken.
    bool PushReplay(ThreadedDisplayList* list);
    // At a list's end: back to the level below (or the main stream), the call's reference dropped.
    void PopReplay();

    std::vector<uint8_t> m_Scratch;
    // The chunk batched mesh draws fill: the real device's queue holds one at a time, and flushes
    // the one it holds before it takes the next.
    DynamicVBOChunk m_BatchChunk;
    Semaphore m_FrameShownSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsLock;
    GfxDeviceStats m_StatsMirror;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedRingBuffer* m_CurrentReader;
    ThreadedRingBuffer* m_MainReader;
    int m_ReplayLevels;
    int m_ReplayDepth = 0;
    std::vector<ThreadedRingBuffer*> m_ReplayReaders;
    std::vector<ThreadedDisplayList*> m_ReplayStack;
    std::atomic<uint32_t> m_FencesPassed{0};
    std::atomic<bool> m_Quit{false};
};

GfxDeviceWorker* CreateGfxDeviceWorker(int replayLevels, ThreadedRingBuffer* mainStream);

// Hands a parameter block rebuilt from its recorded arrays (16-byte entries, 32-bit words) to the
// device's ApplyShaderParameterBlock. The block type belongs to the rendering area, which installs
// this; without it a recorded block is reported and dropped.
typedef void (*GfxParameterBlockReplay)(GfxDevice& device, const void* entries, int entryCount, const uint32_t* words,
                                        int wordCount);
void SetGfxParameterBlockReplay(GfxParameterBlockReplay replay);
