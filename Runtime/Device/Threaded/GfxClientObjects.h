#pragma once
// The client-side device objects: what GfxDeviceClient hands out at once while the real objects
// are made later by the worker. Each holds a slot for the real device's object; the command that
// makes the real object names the client object and the worker stores the result there; later
// commands name the client object and the worker reads the real one from it.
//
// Threads: made and dropped on the main thread; while a worker thread runs, only the worker
// touches the real slots (and the worker-side size of a buffer), so the stream's order is their
// only synchronisation. Failures: none; a null real object is passed on as it is.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/RenderStates.h"

#include <cstdint>

// An interned render state: its description and the real device's state object.
template <class Description, class Base>
struct ClientDeviceState : Base
{
    Description description;
    Base* real = nullptr;
};
typedef ClientDeviceState<BlendDescription, BlendStateObject> ClientDeviceBlendState;
typedef ClientDeviceState<DepthDescription, DepthStateObject> ClientDeviceDepthState;
typedef ClientDeviceState<StencilDescription, StencilStateObject> ClientDeviceStencilState;
typedef ClientDeviceState<RasterDescription, RasterStateObject> ClientDeviceRasterState;

// The buffer wrappers. The staging block lives from a begin-write to its finish-write.
template <class Base>
struct ThreadedBuffer : Base
{
    int32_t mode = 0;
    int32_t callerFlag = 0;
    uint64_t size = 0;
    uint8_t* staging = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingLength = 0;
    Base* real = nullptr;
    // The size of the last update as the worker executed it: range writes are checked against it.
    uint64_t workerSize = 0;
};
typedef ThreadedBuffer<IndexBuffer> ThreadedIndexBuffer;
typedef ThreadedBuffer<VertexBuffer> ThreadedVertexBuffer;

struct ThreadedVertexDeclaration : VertexDeclaration
{
    VertexDeclaration* real = nullptr;
    bool created = false;
};

// A render surface handed out by the client. The base fields are the client's copy of what the
// surface was made with; `real` is the real device's surface.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    int32_t depthFormat = 0;
    // 0 untouched, 1 cleared, 2 drawn into, 3 left after use (counted while the statistics timer runs).
    int32_t loadState = 0;
};

// A skin pose buffer handed out by the client: the bone count of the last pose write and the real
// device's pose buffer.
struct ThreadedGPUSkinPoseBuffer : SkinPoseBuffer
{
    int BoneCount() const override { return boneCount; }
    int32_t boneCount = 0;
    SkinPoseBuffer* real = nullptr;
};

// Compute handles handed out by the client: the real device's program, or its constant buffer
// with the size it was made with.
struct ThreadedComputeProgram
{
    ComputeProgramHandle real = nullptr;
};

struct ThreadedComputeConstantBuffer
{
    ComputeBufferHandle real = nullptr;
    int32_t size = 0;
};

// Entries of the counted compute lists each side keeps in fixed arrays.
constexpr int kComputeListLimit = 16;
