// The GI debug textures of one system (albedo, emission, the atlas outputs, the kit's input
// lighting) and the view record that selects a renderer.

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"

#include "Runtime/Lighting/GI/GIDebugDraw.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

#include <cmath>
#include <cstring>

// RefreshTexture compares this key instead of texels. The kind is hashed with the system's hash as
// the seed, then the counter behind its data is folded in: albedo updates for kinds 1 and 2,
// output updates for 3, 4 and 7. When that counter moves, the texture is rebuilt; other kinds keep
// one key per system.
Hash128 EnlightenRuntimeManager::DebugTextureKey(const Hash128& system, int kind) const
{
    const int32_t kindValue = kind;
    Hash128 key = HashBytes(&kindValue, sizeof(kindValue), system);
    if (kind == 1 || kind == 2)
        key = HashBytes(&m_AlbedoUpdateCount, sizeof(m_AlbedoUpdateCount), key);
    else if (kind == 3 || kind == 4 || kind == 7)
        key = HashBytes(&m_OutputTextureUpdateCount, sizeof(m_OutputTextureUpdateCount), key);
    return key;
}

int EnlightenRuntimeManager::CountInputPoints(const Hash128& system)
{
    auto key = m_DataKeys.find(ToGuid(system));
    GISystemData* data = key != m_DataKeys.end() ? m_DataStore.FindSystemData(key->second) : nullptr;
    return data != nullptr && data->inputWorkspace != nullptr
               ? Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace)
               : -1;
}

bool EnlightenRuntimeManager::GetDebugTextureSize(const Hash128& system, int kind, int& width, int& height)
{
    auto key = m_DataKeys.find(ToGuid(system));
    GISystemData* data = key != m_DataKeys.end() ? m_DataStore.FindSystemData(key->second) : nullptr;
    switch (kind)
    {
    case 1:
    case 2:
        // The buffer is tested here because CreateDebugTexture copies from it without another null
        // test.
        return data != nullptr && data->systemCore != nullptr &&
               (kind == 1 ? data->AlbedoBuffer() : data->EmissionBuffer()) != nullptr &&
               data->GetAlbedoSize(width, height);
    case 0:
    case 3:
    case 4:
        return data != nullptr && Enlighten::GetOutputSize(data->systemCore, width, height);
    case 7:
    {
        const int n = CountInputPoints(system);
        if (n <= 0)
            return false;
        // A near-square with room for more than n points: the width is the root rounded down, the
        // height is n / width rounded down plus 1. For n = 10 that is 3 x 4 = 12 texels; n = 9
        // also gives 3 x 4, with a spare row.
        width = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<float>(n)))));
        height = static_cast<int>(std::floor(static_cast<float>(n) / static_cast<float>(width) + 1.0f));
        return true;
    }
    default:
        return false;
    }
}

Texture2D* EnlightenRuntimeManager::CreateDebugTexture(const Hash128& system, int kind)
{
    int w = 0, h = 0;
    if (!GetDebugTextureSize(system, kind, w, h))
        return nullptr;
    std::vector<PackedColor32> texels(static_cast<size_t>(w) * h, PackedColor32{});
    auto key = m_DataKeys.find(ToGuid(system));
    GISystemData* data = key != m_DataKeys.end() ? m_DataStore.FindSystemData(key->second) : nullptr;
    if (data == nullptr)
        return nullptr;
    // Relies on 4-byte texels and on the buffer holding w x h of them, the size GetAlbedoSize gave
    // for both kinds.
    if (kind == 1 || kind == 2)
        std::memcpy(texels.data(), kind == 1 ? data->AlbedoBuffer() : data->EmissionBuffer(), texels.size() * 4);
    else if (kind == 7)
    {
        if (m_UpdateManager == nullptr)
            return nullptr;
        float* lighting = nullptr;
        // The command gets the address of the local `lighting`, so the flush has to carry it out
        // before the loop reads the pointer and before this function returns. The delivered buffer
        // is freed here after the loop.
        PostCopyInputLighting(*m_UpdateManager, Enlighten::CopyInputLightingBufferInfo{ToGuid(system), &lighting});
        m_UpdateManager->FlushCommands();
        const int n = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
        for (int i = 0; i < n && lighting != nullptr; ++i)
        {
            float rgb[3];
            // Point i goes to texel i, so a skipped point leaves its initial texel and does not
            // shift the later ones.
            if (!Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, lighting, i, rgb))
                continue;
            const ColorRGBA colour(rgb[0], rgb[1], rgb[2], 1.0f);
            ColorRGBA::ToPacked32(&texels[static_cast<size_t>(i)], &colour);
        }
        Geo::GeoFree(lighting);
    }
    else if (kind == 3 || kind == 4)
    {
        Texture2D* atlas = GetSystemOutputTexture(key->second, kind == 3 ? 0 : 1);
        LightmapSettings* settings = LightmapSettingsInstanceOrNull();
        const EnlightenSystemInformation* info =
            settings != nullptr ? settings->GetEnlightenSceneMapping().SystemByInputHash(system) : nullptr;
        if (atlas == nullptr || info == nullptr ||
            !atlas->GetPixels(info->atlasOffsetX, info->atlasOffsetY, w, h, 0, texels.data(), 0))
            return nullptr;
    }
    else
        return nullptr;
    char name[64];
    std::snprintf(name, sizeof(name), "Olvex GI textype:%d (%dx%d)", kind, w, h);
    Texture2D* texture = CreateGIOutputTexture(w, h, kind, name);
    if (texture != nullptr)
    {
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->Apply(false, false);
    }
    return texture;
}

void GIDebugView::SelectNext(int step)
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int n = static_cast<int>(mapping.m_Renderers.size());
    if (n == 0)
        return;
    // The remainder is taken of step alone, so one wrap in either direction is enough for a valid
    // selectedIndex. With n = 5, index 4 and step 7 give 4 + 2 = 6, then 1; index 1 and step -7
    // give 1 - 2 = -1, then 4.
    int index = selectedIndex + step % n;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // Catches an index left from a longer renderer list: with n = 3, index 9 and step 1 give 10,
    // then 7, then 2.
    index = std::min(std::max(index, 0), n - 1);
    selectedIndex = index;
    const EnlightenRendererInformation& candidate = mapping.m_Renderers[static_cast<size_t>(index)];
    // The index has already moved, so the next call goes on past an entry without a renderer,
    // while the former selection stays.
    if (candidate.renderer.GetInstanceID() == 0)
        return;
    selected = candidate.renderer.GetInstanceID();
    system = mapping.InputHashOfRenderer(selected);
}

void GIDebugView::RefreshTexture()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    const Hash128 key = manager->DebugTextureKey(system, kind);
    if (key == textureKey)
        return;
    textureKey = Hash128();
    if (Texture2D* old = static_cast<Texture2D*>(texture))
        DestroyObjectNow(old);
    Texture2D* made = manager->CreateDebugTexture(system, kind);
    // A failed creation is remembered too: the texture becomes instance 0 but the key is still
    // stored, so nothing is tried again until the key changes.
    texture.SetInstanceID(made != nullptr ? made->GetInstanceID() : 0);
    textureKey = key;
}

namespace
{
// Made on first use and kept for the process, as the engine's lazily made statics are.
GIDebugView* s_DebugView = nullptr;
} // namespace

// No lock guards the first call, so it belongs on the main thread.
GIDebugView& GetGIDebugView()
{
    if (s_DebugView == nullptr)
        s_DebugView = OLVEX_NEW(GIDebugView, kMemGI)();
    return *s_DebugView;
}

bool HasGIDebugView()
{
    return s_DebugView != nullptr;
}
