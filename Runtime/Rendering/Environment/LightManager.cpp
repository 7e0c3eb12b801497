/*
 * Holds the list of registered lights, the growing byte buffer for per-object light data, and the
 * calls the render loops make into the lighting hooks. Each forwarding call uses its hook when one
 * is installed; otherwise it leaves a neutral result, such as an ambient-only block or an empty
 * light list, or does nothing. The hook table and the culling step are file-wide and start out
 * null, and GetLightingHooks hands out the table itself for the installer to fill.
 */
#include "Runtime/Rendering/Environment/LightManager.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

namespace
{
LightCullingStep s_LightCullingStep = nullptr;
LightingHooks s_LightingHooks = {};
} // namespace

LightManager& LightManager::Get()
{
    static LightManager manager;
    return manager;
}

void LightManager::AddLight(Light* light)
{
    if (light == nullptr)
        return;
    // Keeps a light listed at most once, which RemoveLight relies on because it erases only the
    // first match. Adding A to A, B, C gives B, C, A.
    RemoveLight(light);
    m_Lights.push_back(light);
}

void LightManager::RemoveLight(Light* light)
{
    auto it = std::find(m_Lights.begin(), m_Lights.end(), light);
    if (it != m_Lights.end())
        m_Lights.erase(it);
}

ActiveLights::ActiveLights() : lights(kMemTempAlloc) {}

void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = anyDirectionalShadows = false;
    directionalCount = onScreenSpotCount = onScreenPointCount = offScreenSpotCount = offScreenPointCount = 0;
}

size_t LightBlockBuffer::Grow(size_t size)
{
    const size_t at = m_Size;
    m_Size += size;
    // m_Size counts bytes while the storage counts 8-byte words, rounded up: 136 + 4 = 140 bytes
    // take 18 words. The next offset is then 140, unpadded, so data read in place as a block must
    // follow sizes that are multiples of 8.
    m_Words.resize_uninitialized((m_Size + 7) / 8);
    return at;
}

size_t LightBlockBuffer::Append(const void* data, size_t size)
{
    // Growing may move the storage, so the target address is taken only afterwards, and `data`
    // must not point into this buffer. With size 0 `data` is not read.
    const size_t at = Grow(size);
    if (size != 0)
        std::memcpy(At(at), data, size);
    return at;
}

void SetLightCullingStep(LightCullingStep step) { s_LightCullingStep = step; }

LightCullingStep GetLightCullingStep() { return s_LightCullingStep; }

LightingHooks& GetLightingHooks() { return s_LightingHooks; }

void SetupForwardObjectLights(LightBlockBuffer& buffer, const ObjectLightHit* candidates, int count,
                              const ActiveLights& lights, const VisibleRendererRecord& node,
                              bool nodeHasOffScreenLights, const ForwardLightSettings& settings)
{
    if (s_LightingHooks.buildForwardLightSet != nullptr)
    {
        s_LightingHooks.buildForwardLightSet(buffer, candidates, count, lights, node, nodeHasOffScreenLights, settings);
        return;
    }
    // Zeroed, so there is no main light and both counts are 0; readers then expect no light
    // references behind the block. The fades are 1, meaning no fade.
    ForwardLightBlock block{};
    std::memcpy(block.sh, settings.ambientSH.sh, sizeof(block.sh));
    block.lastPixelLightFade = block.lastVertexLightFade = 1.0f;
    buffer.Append(&block, sizeof(block));
}

void SetupVertexObjectLights(LightBlockBuffer& buffer, const ActiveLights& lights,
                             const ObjectLightHit* candidates, int count)
{
    if (s_LightingHooks.storeVertexLitLightList != nullptr)
    {
        s_LightingHooks.storeVertexLitLightList(buffer, lights, candidates, count);
        return;
    }
    // The same layout the hook writes, a count followed by that many references, here with a count
    // of 0.
    const int32_t none = 0;
    buffer.Append(&none, sizeof(none));
}

void SetupVertexLights(int count, const ActiveLight* const* lights)
{
    if (s_LightingHooks.setupVertexLightArrays != nullptr)
        s_LightingHooks.setupVertexLightArrays(count, lights);
}

uint8_t LightProbeAvailability()
{
    return s_LightingHooks.lightProbeAvailability != nullptr ? s_LightingHooks.lightProbeAvailability() : 0;
}

void ObjectSHOrAmbient(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
                       SphericalHarmonicsL2& out)
{
    if (s_LightingHooks.objectSHOrAmbient != nullptr)
    {
        s_LightingHooks.objectSHOrAmbient(renderer, boundsCentre, ambient, out);
        return;
    }
    out = ambient;
}

void SetLightScissorRect(const ActiveLight& light, const Rectf& viewport, bool relative, GfxDevice& device)
{
    // With a viewport at x = 100 and 800 wide, a light rectangle at x = 0.25 and 0.5 wide starts
    // at pixel 300, or 200 when relative, and is 400 wide.
    Rectf rect;
    rect.x = light.screenRect.x * viewport.width + (relative ? 0.0f : viewport.x);
    rect.y = light.screenRect.y * viewport.height + (relative ? 0.0f : viewport.y);
    rect.width = light.screenRect.width * viewport.width;
    rect.height = light.screenRect.height * viewport.height;
    device.ApplyScissorRect(RectToPixelRect(rect));
}

void ClearLightScissorRect(bool enabled, const GfxRect& rect, GfxDevice& device)
{
    if (enabled)
        device.ApplyScissorRect(rect);
    else
        device.DisableScissorRect();
}
