/*
 * Keeps the lightmaps of the loaded scenes in one list and tells rendering what to bind from it.
 * Renderers refer to a lightmap by its place in that list, so when a scene joins or leaves,
 * indices are moved to match. OnSceneLoaded and OnSceneUnloaded drive this from the engine's scene
 * events, and m_LightmapRanges records which stretch belongs to which scene. The texture ids are a
 * parallel list rebuilt after the lightmaps change, and GetBindings hands out pointers into it.
 * Probe lookups pass through to the probe set with the indirect output scale.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/ModuleInterfaces.h"

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
// Values from here up are not places in the list, so renumbering must leave them as they are.
constexpr uint16_t kFirstReservedLightmapIndex = 0xFFFE;
constexpr uint16_t kNoLightmap = 0xFFFF;

// An index moved by `by`, or none when it would land among the reserved values.
uint16_t MovedLightmapIndex(uint16_t index, int by)
{
    if (index >= kFirstReservedLightmapIndex)
        return index;
    // Added as int because 16 bits would wrap: 65530 moved by 10 is 65540, which would come back
    // as index 4. It becomes kNoLightmap instead, while 3 moved by 10 is simply 13.
    const int moved = static_cast<int>(index) + by;
    return moved < kFirstReservedLightmapIndex ? static_cast<uint16_t>(moved) : kNoLightmap;
}

// The loaded objects of a scene, in queue order, that are renderers already in memory.
template <class Visit>
void ForEachLoadedRenderer(const AwakeAfterLoadQueue& loaded, Visit visit)
{
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
        for (const AwakeAfterLoadQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            // The class comes from the queue entry, so other objects are skipped without being
            // looked up.
            if (!IsDerivedFromClassID(entry.classID, kClassID_Renderer))
                continue;
            // An object queued earlier may no longer exist, in which case the lookup gives null.
            if (Object* object = FindLoadedObject(entry.instanceID))
                visit(*static_cast<Renderer*>(object));
        }
}

// Fills the bindings afresh on each call. The result points into the settings object, so it is for
// immediate use and not for keeping.
const LightmapBindings* CurrentSettingsBindings()
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    return settings != nullptr ? &settings->GetBindings() : nullptr;
}

bool CurrentSettingsHoldLightmap(uint16_t staticIndex)
{
    const LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    // An index past the end reads the {0, 0} record and so counts as not held.
    return settings != nullptr && settings->LightmapRecord(staticIndex).lightmap != 0;
}
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(LightmapSettings)

LightmapSettings::LightmapSettings(int memoryLabel, ObjectCreationMode mode)
    : LevelGameManager(memoryLabel, mode), m_Lightmaps(kMemDynamicArray), m_LightmapRanges(kMemDynamicArray)
{
}

const GISettings& GetGISettings()
{
    // Static, so the returned reference stays valid when there is no settings object.
    static const GISettings kDefaults;
    const LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    return settings != nullptr ? settings->GetGISettings() : kDefaults;
}

// Resets only the plain settings; the lightmaps, their scene ranges and the probe set stay as they
// are.
void LightmapSettings::ResetToDefaults()
{
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// Writes over whatever the fields hold, so it takes effect only when run after they have been
// read.
void LightmapSettings::UpgradeFields(bool atMost3, bool atMost1)
{
    if (atMost3)
        m_LightmapsMode = 1;
    if (atMost1)
    {
        m_GISettings.m_EnableBakedLightmaps = true;
        m_GISettings.m_EnableRealtimeLightmaps = false;
    }
}

void LightmapSettings::AwakeAfterLoad(int awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    // The ids are derived from the lightmap list, which has its loaded contents by now.
    RebuildLightmapTextureIDs();
}

// Keeps one record per lightmap in the same order, so that a renderer's index works for both
// lists. It must follow every change to m_Lightmaps, or renderers would bind by the old layout.
void LightmapSettings::RebuildLightmapTextureIDs()
{
    m_LightmapTextureIDs.clear();
    m_LightmapTextureIDs.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
    {
        const Texture2D* lightmap = data.m_Lightmap;
        const Texture2D* indirect = data.m_IndirectLightmap;
        // A missing texture still takes up a record, with the black texture's id; leaving it out
        // would shift all the later indices.
        m_LightmapTextureIDs.push_back(LightmapTextureIDs{TextureIDOrBlack(lightmap), TextureIDOrBlack(indirect)});
    }
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const bool linear = CurrentColorSpace() == 1;
    // One set of decode values serves the whole list, taken from the first lightmap. The linear
    // flag needs both a linear project and a texture stored with a non-zero colour space.
    if (!m_Lightmaps.empty())
        if (const Texture2D* first = m_Lightmaps[0].m_Lightmap)
            return TextureDecodeValues(first->GetLightmapFormat(), linear && first->GetStoredColorSpace() != 0);
    return TextureDecodeValues(0, false);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    return CurrentColorSpace() == 1 ? Vector4f(5.0f, 1.0f, 0.0f, 0.0f) : Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f);
}

bool LightmapSettings::HasLightProbePositions() const { return m_LightProbeSet != nullptr && m_LightProbeSet->GetProbeCount() > 0; }

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    return m_LightProbeSet != nullptr && m_LightProbeSet->GetTetrahedronCount() > 0;
}

void LightmapSettings::InterpolateLightProbe(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh) const
{
    if (m_LightProbeSet == nullptr)
    {
        sh.Clear();
        // Forgets the old cell, so that a probe set installed later is searched from cell 0.
        hint = -1;
        return;
    }
    // The scale reaches only the real-time part of the light; baked coefficients are added
    // unscaled.
    m_LightProbeSet->GetInterpolatedProbe(position, hint, sh, m_GISettings.m_IndirectOutputScale);
}

void LightmapSettings::GetLightProbeCoefficients(int probeIndex, SphericalHarmonicsL2& sh) const
{
    if (m_LightProbeSet == nullptr)
    {
        sh.Clear();
        return;
    }
    m_LightProbeSet->GetProbeCoefficients(probeIndex, sh, m_GISettings.m_IndirectOutputScale);
}

void LightmapSettings::SetRealtimeLightmapTextureIDs(const RealtimeLightmapTextureIDs* records, int count)
{
    // The records are copied, so the caller may release its array afterwards. A negative count
    // empties the list.
    m_RealtimeLightmapTextureIDs.assign(records, records + std::max(count, 0));
}

const LightmapBindings& LightmapSettings::GetBindings()
{
    // These pointers go stale when either id list is rebuilt or reassigned, which is why every
    // field is filled in again on each call.
    m_Bindings.lightmaps = m_LightmapTextureIDs.data();
    m_Bindings.lightmapCount = static_cast<int32_t>(m_LightmapTextureIDs.size());
    m_Bindings.defaultLightmap = LightmapTextureIDs{0, 0};
    m_Bindings.realtime = m_RealtimeLightmapTextureIDs.data();
    m_Bindings.realtimeCount = static_cast<int32_t>(m_RealtimeLightmapTextureIDs.size());
    m_Bindings.defaultRealtime = RealtimeLightmapTextureIDs{0, 0, 0};
    m_Bindings.lightmapsMode = m_LightmapsMode;
    m_Bindings.decode = GetLightmapDecodeValues();
    m_Bindings.realtimeDecode = GetRealtimeLightmapDecodeValues();
    return m_Bindings;
}

const LightmapTextureIDs& LightmapSettings::LightmapRecord(uint16_t staticIndex) const
{
    static const LightmapTextureIDs kDefault = {0, 0};
    // The reference points into the id list and holds only until the next rebuild.
    return staticIndex < m_LightmapTextureIDs.size() ? m_LightmapTextureIDs[staticIndex] : kDefault;
}

// ---- scenes ----

void LightmapSettings::ResetSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    // After a load that replaced the settings, every lightmap in the list came with this scene, so
    // a single range starting at 0 covers them all.
    if (!m_Lightmaps.empty())
    {
        m_LightmapRanges.clear();
        AppendSceneRange(m_LightmapRanges, sceneHandle, 0, static_cast<int32_t>(m_Lightmaps.size()));
    }
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int n = static_cast<int>(lightmaps.size());
    const int current = static_cast<int>(m_Lightmaps.size());
    if (n <= 0)
        return true;
    // All or nothing: the limit is tested before the first copy, so a refused call leaves the list
    // and the ranges unchanged.
    if (n + current > kMaxLightmaps)
    {
        OLVEX_ERROR("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", n, kMaxLightmaps);
        return false;
    }
    for (const LightmapData& data : lightmaps)
        m_Lightmaps.push_back(data);
    // The range starts at the old size: appending 2 lightmaps to 3 records first 3, count 2.
    AppendSceneRange(m_LightmapRanges, sceneHandle, current, n);
    RebuildLightmapTextureIDs();
    return true;
}

// Folds the settings object that came with an additively loaded scene into this one, then destroys
// it. The scene's renderers still count from 0 in their own list, so they are renumbered by what
// this object already held.
void LightmapSettings::MergeLoadedScene(int32_t sceneHandle, const AwakeAfterLoadQueue& loaded)
{
    LightmapSettings* other = nullptr;
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount && other == nullptr; ++bucket)
        for (const AwakeAfterLoadQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            Object* object = FindLoadedObject(entry.instanceID);
            // This object is skipped, so the settings can't be merged with themselves and then
            // destroyed.
            if (object != nullptr && object != this && IsDerivedFromClassID(object->GetClassID(), kClassID))
            {
                other = static_cast<LightmapSettings*>(object);
                break;
            }
        }
    if (other == nullptr)
        return;

    if (!other->m_Lightmaps.empty() || !other->m_EnlightenSceneMapping.m_Systems.empty())
    {
        // Only a warning: this object's mode stays and the lightmaps are merged all the same.
        if (other->m_LightmapsMode != m_LightmapsMode)
            OLVEX_WARNING("The loaded level has a different lightmaps mode than the current one. Current: %d. "
                          "Loaded: %d. Will use: %d.",
                          m_LightmapsMode, other->m_LightmapsMode, m_LightmapsMode);
        // Both counts are taken before anything is appended, because they are the offsets for the
        // loaded renderers: with 4 lightmaps held here, index 1 becomes 5.
        const int lightmaps = static_cast<int>(m_Lightmaps.size());
        const int atlases = static_cast<int>(m_EnlightenSceneMapping.m_SystemAtlases.size());
        // The limit is checked before anything is renumbered: refused lightmaps must not be
        // pointed at, or the loaded renderers would bind another scene's lightmaps later.
        const bool fits = other->m_Lightmaps.size() + m_Lightmaps.size() <= static_cast<size_t>(kMaxLightmaps);
        // With nothing held here and room for all, each index is already right and the pass is
        // skipped.
        if (lightmaps != 0 || atlases != 0 || !fits)
            ForEachLoadedRenderer(loaded, [&](Renderer& renderer) {
                if (!fits)
                    renderer.m_LightmapIndex =
                        renderer.m_LightmapIndex < kFirstReservedLightmapIndex ? kNoLightmap : renderer.m_LightmapIndex;
                else
                    renderer.m_LightmapIndex = MovedLightmapIndex(renderer.m_LightmapIndex, lightmaps);
                // Moved even when the lightmaps are refused, because the system atlases are merged
                // either way.
                renderer.m_LightmapIndexDynamic = MovedLightmapIndex(renderer.m_LightmapIndexDynamic, atlases);
            });
        // Tests the same limit as `fits`, so a refusal here logs the error after the renderers
        // have already been set to none.
        AppendLightmaps(sceneHandle, other->m_Lightmaps);
        if (!other->m_EnlightenSceneMapping.m_Systems.empty())
            m_EnlightenSceneMapping.AddSceneMapping(sceneHandle, other->m_EnlightenSceneMapping);
    }
    // The probe set of the scene loaded last wins.
    if (other->m_LightProbes.GetInstanceID() != 0 && static_cast<Object*>(PPtr<Object>(other->m_LightProbes.GetInstanceID())) != nullptr)
        m_LightProbes = other->m_LightProbes;
    // Comes last, since everything above still reads from the other object.
    DestroyObjectImmediateChecked(other, 0);
}

// Cuts the scene's stretch out of the list and returns the shift that the remaining renderers
// need. With ranges (0,3), (3,2) and (5,4), removing the middle one moves the last to first 3 and
// returns first 5, delta -2, so a renderer at 6 goes to 4.
IndexShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    IndexShift shift;
    const int index = FindSceneRange(m_LightmapRanges, sceneHandle);
    if (index < 0)
        return shift;
    // A copy, because the entry is erased below while its values are still needed.
    const SceneIndexRange range = m_LightmapRanges[index];
    const bool last = static_cast<size_t>(index) == m_LightmapRanges.size() - 1;
    // Both ends are clamped to the list, so a range that doesn't fit it can't erase out of bounds.
    const size_t first = std::min<size_t>(static_cast<size_t>(std::max(range.first, 0)), m_Lightmaps.size());
    const size_t end = std::min<size_t>(first + static_cast<size_t>(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_LightmapRanges.erase(m_LightmapRanges.begin() + index);
    // Ranges are appended in list order, so just the ones after the erased entry start behind the
    // gap.
    for (size_t i = index; i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].first -= range.count;
    RebuildLightmapTextureIDs();
    // Nothing lies behind the last range, so no renderer needs moving.
    if (!last)
        shift = IndexShift{range.first + range.count, -range.count};
    return shift;
}

void LightmapSettings::OnSceneLoaded(int32_t sceneHandle, AwakeAfterLoadQueue& loaded, int loadMode)
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (settings == nullptr)
        return;
    // 1 and 5 load additively; every other mode brought these settings with the scene.
    if (loadMode == 1 || loadMode == 5)
        settings->MergeLoadedScene(sceneHandle, loaded);
    else
        settings->ResetSceneRanges(sceneHandle);
    // Called once the scene's ranges are in place, so the GI runtime sees the merged mapping.
    if (IEnlighten* gi = EnlightenInterface())
        gi->SceneLoaded(sceneHandle);
}

void LightmapSettings::OnSceneUnloaded(int32_t sceneHandle)
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (settings == nullptr)
        return;
    IndexShift atlasShift;
    // The atlas mapping and the lightmap list are separate numberings: a scene may have a range in
    // either, both or neither, and each gives its own shift.
    const int range = settings->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        atlasShift = settings->m_EnlightenSceneMapping.RemoveSceneRange(range);
        if (IEnlighten* gi = EnlightenInterface())
            gi->LoadGIData("");
    }
    const IndexShift lightmapShift = settings->RemoveSceneLightmaps(sceneHandle);
    // Spares the walk over every renderer when no index has changed.
    if (atlasShift.IsNone() && lightmapShift.IsNone())
        return;
    // Renderers of any scene loaded later may point behind the gap, so the whole registry is
    // visited, not one scene's objects.
    RendererRegistry& registry = Renderer::Registry();
    const RendererEntry* entries = registry.GetEntries();
    for (size_t i = 0; i < registry.GetCount(); ++i)
    {
        BaseRenderer* renderer = entries[i].renderer;
        if (renderer == nullptr)
            continue;
        // The reserved values are also greater than shift.first and must be kept out: 0xFFFF moved
        // by -2 would turn into an ordinary index. Indices before the gap stay as they are.
        if (!lightmapShift.IsNone() && renderer->m_LightmapIndex < kFirstReservedLightmapIndex &&
            renderer->m_LightmapIndex >= lightmapShift.first)
            renderer->m_LightmapIndex = static_cast<uint16_t>(renderer->m_LightmapIndex + lightmapShift.delta);
        if (!atlasShift.IsNone() && renderer->m_LightmapIndexDynamic < kFirstReservedLightmapIndex &&
            renderer->m_LightmapIndexDynamic >= atlasShift.first)
            renderer->m_LightmapIndexDynamic = static_cast<uint16_t>(renderer->m_LightmapIndexDynamic + atlasShift.delta);
    }
}

int32_t TextureIDOrBlack(const Texture* texture)
{
    return static_cast<int32_t>(texture != nullptr ? texture->GetTextureId() : BuiltinTexture::BlackId());
}

LightmapSettings* LightmapSettingsInstanceOrNull()
{
    // Callers look the object up again each time and test for null, as no settings may be present.
    return DynamicObjectCast<LightmapSettings>(GetGameManagerAt(LightmapSettings::kSlot));
}

namespace
{
void RegisterLightmapSceneCallbacks(void*)
{
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    hooks.afterSceneAwake.Register(&LightmapSettings::OnSceneLoaded);
    hooks.didUnloadScene.Register(&LightmapSettings::OnSceneUnloaded);
}

// Must name the same functions as the registration, so a callback added there has to be removed
// here too.
void UnregisterLightmapSceneCallbacks(void*)
{
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    hooks.afterSceneAwake.Unregister(&LightmapSettings::OnSceneLoaded);
    hooks.didUnloadScene.Unregister(&LightmapSettings::OnSceneUnloaded);
}

// Constructing this static object hands over both functions, so the scene callbacks need no
// explicit call from elsewhere.
const StartupShutdownHook s_LightmapSceneHook(&RegisterLightmapSceneCallbacks, &UnregisterLightmapSceneCallbacks, 0);
} // namespace

void PublishLightmapSettingsClass()
{
    PublishClassCallbacks(kClassID_LightmapSettings, &ProduceObject<LightmapSettings>, sizeof(LightmapSettings), nullptr,
                          nullptr, nullptr);
    // Rendering reaches the settings through these two functions, which look up the current object
    // on each call and so keep working when a scene load replaces it.
    SetStaticLightmapQuery(&CurrentSettingsHoldLightmap);
    SetLightmapBindingsSource(&CurrentSettingsBindings);
}
