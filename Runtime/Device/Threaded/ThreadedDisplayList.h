#pragma once
// ThreadedDisplayList: a recorded run of device commands (the command stream's format) that is
// replayed any number of times with fresh shader values. While it was recorded, every value a
// program took from the property sheets or the built-in values was noted as a patch: where it lies
// in the bytes and which name it comes from. A call writes the current values of the patches,
// either into the stream for the worker (which copies them into the list just before replaying
// it) or, without a render thread, straight into the list's bytes before replaying it at once.
//
// Threads: recorded and called on the main thread; replayed by the worker. The bytes are patched
// only by whoever replays, in stream order, so a list is never patched while it is read.
// Failures: a recording that met something a list cannot hold yields no list; a call nested
// deeper than the worker's replay levels is refused with an error.

#include "Runtime/Device/Threaded/GfxCommandStream.h"
#include "Services/Containers/ThreadSharedObject.h"

#include <cstdint>
#include <vector>

class GfxDeviceClient;
struct PropertySheetSet;

// The value kinds of patches, in the order their values travel.
enum DisplayListPatchKind
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// Bytes a patch's value takes in the command bytes, by kind.
constexpr uint32_t kPatchValueSize[kPatchKindCount] = {4, 16, 64, 12, 4};

struct DisplayListPatch
{
    int32_t sheetOffset; // -1: looked up by name at each call
    int32_t name;        // a property name; the top two bits set name a built-in value
    uint64_t byteOffset; // where the value lies in the command bytes
    int32_t extra1, extra2; // textures: the binding's unit and sampler
};

typedef std::vector<DisplayListPatch> DisplayListPatches[kPatchKindCount];

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    // nestDepth: 1, or one more than the deepest list this one calls.
    ThreadedDisplayList(const void* bytes, size_t size, const DisplayListPatches& patches, bool shadersSet,
                        const uint8_t stageFlags[4], uint16_t stageFlagExtra, int32_t deviceFlag, int nestDepth);
    // Drops the references to the lists this one calls.
    ~ThreadedDisplayList() override;

    // A list this one calls: it holds a reference for as long as it exists, since every replay of
    // this list replays that one too.
    void HoldCalledList(ThreadedDisplayList* list);

    // Replays the list with the sheets' current values (the client must be the current device).
    void Call(const PropertySheetSet* sheets);

    // The current value of every patch, kind by kind, into the stream.
    void WriteValues(GfxStreamWriter& writer, const PropertySheetSet* sheets) const;
    // The same values into the list's own bytes.
    void PatchInPlace(const PropertySheetSet* sheets);
    // On the worker: the values a call wrote, copied into the bytes.
    void ReadValues(GfxStreamReader& reader);
    // The list's stage flags and device flag word become the client's again.
    void RestoreClientState(GfxDeviceClient& client) const;

    uint8_t* Bytes() { return m_Bytes.data(); }
    uint32_t Size() const { return uint32_t(m_Bytes.size()); }
    int NestDepth() const { return m_NestDepth; }
    const DisplayListPatches& Patches() const { return m_Patches; }

private:
    std::vector<uint8_t> m_Bytes;
    DisplayListPatches m_Patches;
    bool m_ShadersSet;
    uint8_t m_StageFlags[4];
    uint16_t m_StageFlagExtra;
    int32_t m_DeviceFlag;
    int m_NestDepth;
    std::vector<ThreadedDisplayList*> m_Called;
};

// The current value of one patch (value size of its kind) from the built-in values of the current
// device or the sheets: a float of a built-in is its vector's x; a name the sheets lack gives 0, or
// the identity for a matrix.
void ResolveDisplayListPatch(int kind, const DisplayListPatch& patch, const PropertySheetSet* sheets, void* out);
