#include "Runtime/Device/Threaded/ThreadedDisplayList.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/GpuProgram.h"
#include "Services/Logging/Logging.h"

#include <cstring>

ThreadedDisplayList::ThreadedDisplayList(const void* bytes, size_t size, const DisplayListPatches& patches,
                                         bool shadersSet, const uint8_t stageFlags[4], uint16_t stageFlagExtra,
                                         int32_t deviceFlag, int nestDepth)
    : m_Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size),
      m_ShadersSet(shadersSet), m_StageFlagExtra(stageFlagExtra), m_DeviceFlag(deviceFlag), m_NestDepth(nestDepth)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        m_Patches[kind] = patches[kind];
    std::memcpy(m_StageFlags, stageFlags, sizeof(m_StageFlags));
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_Called)
        list->Release(kMemGfxDevice);
}

void ThreadedDisplayList::HoldCalledList(ThreadedDisplayList* list) { m_Called.push_back(list); }

void ResolveDisplayListPatch(int kind, const DisplayListPatch& patch, const PropertySheetSet* sheets, void* out)
{
    const uint32_t name = uint32_t(patch.name);
    const uint32_t builtinKind = name & kBuiltinKindMask;
    const int index = int(name & ~kBuiltinKindMask);
    if (patch.name != -1 && builtinKind != 0 && kind != kPatchTexture && kind != kPatchBuffer && HasGfxDevice())
    {
        BuiltinParamValues& builtins = CurrentGfxDevice().GetBuiltinParamValues();
        if (kind == kPatchMatrix && builtinKind == kBuiltinMatrixBits && index < kBuiltinMatrixCount)
        {
            std::memcpy(out, &builtins.Matrix(index), 64);
            return;
        }
        if (kind != kPatchMatrix && builtinKind == kBuiltinVectorBits && index < kBuiltinVectorCount)
        {
            std::memcpy(out, &builtins.Vector(index), kPatchValueSize[kind]);
            return;
        }
    }
    const PropertySheetLookups& lookups = GetPropertySheetLookups();
    int source = 0;
    switch (kind)
    {
    case kPatchFloat:
    {
        const float value = lookups.lookupFloat != nullptr ? lookups.lookupFloat(sheets, patch.name, &source) : 0.0f;
        std::memcpy(out, &value, 4);
        if (source == 0)
            std::memset(out, 0, 4);
        break;
    }
    case kPatchVector:
        std::memset(out, 0, 16);
        if (lookups.lookupVector != nullptr)
            lookups.lookupVector(sheets, patch.name, static_cast<float*>(out), &source);
        if (source == 0)
            std::memset(out, 0, 16);
        break;
    case kPatchMatrix:
    {
        float matrix[16] = {};
        if (lookups.lookupMatrix != nullptr)
            lookups.lookupMatrix(sheets, patch.name, matrix, &source);
        if (source == 0)
        {
            std::memset(matrix, 0, sizeof(matrix));
            matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
        }
        std::memcpy(out, matrix, 64);
        break;
    }
    case kPatchTexture:
    {
        TextureBindingRecord binding = {patch.extra1, patch.extra2, 0};
        if (lookups.lookupTexture != nullptr)
            lookups.lookupTexture(sheets, patch.name, &binding, &source);
        binding.unit = patch.extra1;
        std::memcpy(out, &binding, sizeof(binding));
        break;
    }
    default:
        std::memset(out, 0, 4);
        break;
    }
}

void ThreadedDisplayList::WriteValues(GfxStreamWriter& writer, const PropertySheetSet* sheets) const
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const std::vector<DisplayListPatch>& patches = m_Patches[kind];
        if (patches.empty())
            continue;
        uint8_t* out = static_cast<uint8_t*>(writer.ReserveBlock(uint32_t(patches.size() * kPatchValueSize[kind])));
        for (const DisplayListPatch& patch : patches)
        {
            ResolveDisplayListPatch(kind, patch, sheets, out);
            out += kPatchValueSize[kind];
        }
    }
}

void ThreadedDisplayList::PatchInPlace(const PropertySheetSet* sheets)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (const DisplayListPatch& patch : m_Patches[kind])
            if (patch.byteOffset + kPatchValueSize[kind] <= m_Bytes.size())
                ResolveDisplayListPatch(kind, patch, sheets, m_Bytes.data() + patch.byteOffset);
}

void ThreadedDisplayList::ReadValues(GfxStreamReader& reader)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const std::vector<DisplayListPatch>& patches = m_Patches[kind];
        if (patches.empty())
            continue;
        const uint8_t* values =
            static_cast<const uint8_t*>(reader.ReadBlock(uint32_t(patches.size() * kPatchValueSize[kind])));
        for (const DisplayListPatch& patch : patches)
        {
            if (patch.byteOffset + kPatchValueSize[kind] <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + patch.byteOffset, values, kPatchValueSize[kind]);
            values += kPatchValueSize[kind];
        }
    }
}

void ThreadedDisplayList::RestoreClientState(GfxDeviceClient& client) const
{
    if (m_ShadersSet)
        client.ApplyStageFlags(m_StageFlags, m_StageFlagExtra);
    client.SetDeviceFlagValue(m_DeviceFlag);
}

void ThreadedDisplayList::Call(const PropertySheetSet* sheets)
{
    static_cast<GfxDeviceClient&>(CurrentGfxDevice()).CallDisplayList(*this, sheets);
}
