#pragma once
// What a compute kernel binds, as the device's reflection fills it for the compute-shader code:
// constant buffers by name and binding, textures with their sampler entries, storage buffers with
// their atomic counters, and images; the constant-buffer layouts shared by the kernels of one
// shader; and the value list (six words per value: name id, location, array size, type, rows,
// columns). Threads: the device's thread.

#include "Runtime/Device/GpuProgram.h"

#include <cstdint>
#include <vector>

struct ComputeKernelResource
{
    int32_t nameId;
    int32_t binding;  // binding index, or the unit of a texture or image
};

struct ComputeKernelSampler
{
    int32_t mode;
    int32_t unit;
};

struct ComputeKernelBuffer
{
    int32_t nameId, binding, counterSlot, counterOffset;
};

struct ComputeKernelBindings
{
    std::vector<ComputeKernelResource> constantBuffers;
    std::vector<ComputeKernelResource> textures;
    std::vector<ComputeKernelSampler> samplers;  // one per texture, in the same order
    std::vector<ComputeKernelBuffer> buffers;
    std::vector<ComputeKernelResource> images;
};

struct ComputeConstantLayout
{
    int32_t nameId;
    int32_t size;
    std::vector<GpuValueParameter> members;
};

typedef std::vector<ComputeConstantLayout> ComputeConstantLayouts;
typedef std::vector<int32_t> ComputeValueList;
