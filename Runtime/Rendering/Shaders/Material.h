#pragma once
// Material (class 21): a shader, the values of its properties and a set of shader keywords, and
// the set-up of one of the shader's passes for drawing.
//
// Values live twice: in the saved maps (m_SavedProperties: textures, floats, colours, ordered by
// property index, written sorted by name text) and in a property sheet laid out for the current
// shader, which drawing reads. Every write reaches the sheet; it reaches the maps only when they
// already hold the name, so a value the shader does not declare is drawn but never saved. In
// linear colour space, values of properties the shader declares as colours are stored through
// the sRGB curve and read back through its inverse.
//
// Threads: main thread only. The sheet is reference counted and may be read by the render thread.
// Failures: a shader that does not resolve is replaced by the error shader for every purpose
// except SetShader(null) and the state hashes (which stay 0); reads of absent names answer zeros
// or null without a message; with no sheet at all (no runtime shader yet) setters change only
// the maps.
//
// Serialized form (class version 6): m_Name, m_Shader, m_ShaderKeywords (aligned),
// m_LightmapFlags, m_CustomRenderQueue, "stringTagMap" (texts, sorted by key), m_SavedProperties
// (OlvexPropertySheet version 2: m_TexEnvs, m_Floats, m_Colors, each sorted by name text).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Serialize/StoredMap.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

struct GlobalShaderState;
struct ChannelBindingMask;

// A texture property's saved value.
struct OlvexTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "OlvexTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

// A property name as stored: its text.
struct StoredPropertyName
{
    std::string name;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", 1);
    }
};

// The saved maps of a material, keyed by FastPropertyName index.
class OlvexPropertySheet
{
public:
    typedef std::map<int32_t, OlvexTexEnv> TexEnvMap;
    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBA> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "OlvexPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if constexpr (std::is_same_v<TransferFunction, ReferenceRemapSerializer>)
        {
            for (auto& entry : m_TexEnvs)
                transfer.Transfer(entry.second.m_Texture, "m_Texture");
            return;
        }
        TransferMap(transfer, m_TexEnvs, "m_TexEnvs");
        TransferMap(transfer, m_Floats, "m_Floats");
        TransferMap(transfer, m_Colors, "m_Colors");
    }

private:
    // Written sorted by name text, so that files of equal values are equal whatever order the
    // names were interned in; read first-one-wins, each element starting from the defaults.
    template <class TransferFunction, class V>
    static void TransferMap(TransferFunction& transfer, std::map<int32_t, V>& map, const char* name)
    {
        StoredMap<StoredPair<StoredPropertyName, V>> stored;
        if (transfer.IsWriting())
            SortedByName(map, stored);
        transfer.Transfer(stored, name);
        if (transfer.IsReading() && stored.WasRead())
        {
            map.clear();
            for (const auto& pair : stored)
                if (!pair.first.name.empty())
                    map.emplace(InternPropertyName(pair.first.name), pair.second);
        }
    }
    template <class V>
    static void SortedByName(const std::map<int32_t, V>& map, StoredMap<StoredPair<StoredPropertyName, V>>& out);
    static int32_t InternPropertyName(const std::string& name);
};

class Material : public NamedObject, public Tintlore::PropertySheetOwner
{
public:
    static constexpr int kClassID = kClassID_Material;
    static constexpr uint32_t kDefaultLightmapFlags = 5;

    Material(int memoryLabel, ObjectCreationMode mode);
    ~Material() override;

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Material"; }
    OLVEX_DECLARE_SERIALIZE

    void ReleaseOnMainThread() override;
    // Any mode: parses the keyword text, drops the sheet and builds it again from the maps.
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override { ResetWithShader(ResolvedShader()); }
    int GetReportedMemorySize() const override;
    void MarkPropertiesChanged() override { m_PassCacheDirty = true; }

    // ---- creation ----
    static Material* CreateFromCode(int awakeMode, MemoryLabel label);
    // A material as a data writer stores it: name, shader reference, saved values and the
    // shader's queue; nothing is built (a writer has no device and may have no error shader).
    static Material* CreateStored(const char* name, PPtr<Shader> shader, const OlvexPropertySheet& saved);
    // The same stored form on a material made by the caller (a writer's material subclass).
    void SetStoredForm(const char* name, PPtr<Shader> shader, const OlvexPropertySheet& saved);
    // Named after the shader; hide flags applied.
    static Material* CreateWithShader(Shader* shader, int hideFlags);
    // Named after the source, with its shader, its saved values and its settings.
    static Material* CreateWithMaterial(Material* source, int hideFlags);
    // A shared material without a shader of its own (the error shader stands in).
    static Material* DefaultMaterialInstance();
    // A shared material of the shader "Standard", else of the error shader.
    static Material* DefaultStandardMaterial();
    // The material to modify for one owner: the owner's own copy, made on first call and named
    // "<source> (Instance)". A null material stands for DefaultStandardMaterial.
    static Material* GetInstanceForOwner(Material* material, const Object& owner, int flags);

    // ---- shader and queue ----
    // Null clears the reference; otherwise the sheet is rebuilt and the shader's queue copied.
    void SetShader(Shader* shader);
    // The shader, else the error shader (null when neither exists).
    Shader* ShaderOrDefault() const;
    Shader* ResolvedShader() const;
    const PPtr<Shader>& GetShaderPPtr() const { return m_Shader; }
    int RenderQueue() const;
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    int PassCount() const;

    // ---- values (names are FastPropertyName indices) ----
    void SetFloat(int32_t name, float value);
    void SetColor(int32_t name, const ColorRGBA& color);
    // Components 0..3; in linear space the component goes through the curve, alpha included.
    void SetColorComponent(int32_t name, int component, float value);
    void SetTexture(int32_t name, Texture* texture);
    void SetTextureOffset(int32_t name, const Vector2f& offset);
    void SetTextureScale(int32_t name, const Vector2f& scale);
    // Components 0, 1 scale x, y; 2, 3 offset x, y.
    void SetTextureScaleOffsetComponent(int32_t name, int component, float value);
    // Points every texture property of the sheet that shows the replaced texture id at the
    // texture, leaving the saved maps alone (a procedural output stands in for its template).
    void SetTextureOverride(TextureID replaced, Texture* texture);
    float GetFloat(int32_t name);
    ColorRGBA GetColor(int32_t name);
    Texture* GetTexture(int32_t name);
    bool HasProperty(int32_t name);
    // Takes the source's maps, sheet and settings; keeps this material's shader.
    void CopyPropertiesFromMaterial(Material& source);
    // Keyword text, keyword set, custom queue, tags and lightmap flags.
    void CopySettings(const Material& source);

    // ---- keywords and tags ----
    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    void GetShaderKeywords(std::vector<std::string>& out) const;
    const std::string& GetShaderKeywordsText() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    // The material's own value for a tag, or -1.
    ShaderTagID GetTag(ShaderTagID tag) const;
    const std::map<ShaderTagID, ShaderTagID>& GetTagMap() const { return m_TagMap; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }

    // ---- drawing ----
    // ORs the material's keywords into the caller's set for the call (restored afterwards,
    // also when the call unwinds), counts one set-pass and applies the pass.
    const ChannelBindingMask* SetPass(Tintlore::Pass* pass, GlobalShaderState* state, Shader* shader, int passIndex);
    // Pass `passIndex` of subshader `subShaderIndex` of the shader (or error shader); null when
    // there is no such pass.
    const ChannelBindingMask* SetPassByIndex(int passIndex, GlobalShaderState* state, int subShaderIndex);
    void BuildPropertySheet();
    void ReleasePropertySheet();
    void UpdateStateHashes();
    uint32_t ComputeContentHash() const;
    // Called when shaders are reparsed or fixed up: every material's pass caches are reset and
    // its state hashes follow the shader's new runtime model at its next pass set-up.
    static void ResetAllLinkedPassCaches();

    const Tintlore::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }
    const OlvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    InstanceID GetInstanceOwnerID() const { return m_InstanceOwnerID; }
    int32_t GetStateValuesHash() const { return m_StateValuesHash; }
    int32_t GetShadowStateHash() const { return m_ShadowStateHash; }
    bool AreHashesStale() const { return m_HashesStale; }
    bool IsPassCacheDirty() const { return m_PassCacheDirty; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        if constexpr (std::is_same_v<TransferFunction, DirectWriteSerializer>)
            AddMissingDefaultsBeforeWrite();
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords", 1);
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapSerializer>)
            TransferTagMap(transfer);
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }

private:
    typedef StoredMap<StoredPair<std::string, std::string>> StoredTagMap;
    template <class TransferFunction>
    void TransferTagMap(TransferFunction& transfer)
    {
        StoredTagMap stored;
        if (transfer.IsWriting())
            TagMapToTexts(stored);
        transfer.Transfer(stored, "stringTagMap");
        if (transfer.IsReading())
            TagMapFromTexts(stored);
    }
    void TagMapToTexts(StoredTagMap& out) const;
    void TagMapFromTexts(const StoredTagMap& stored);

    void ResetWithShader(Shader* shader);
    void AddMissingDefaultsBeforeWrite();
    // Step 4 of building the sheet: shader defaults the maps lack, added to the maps.
    void AddMissingDefaults(const Tintlore::PropertySheet& defaults);
    void ApplyMapsToSheet();
    // Builds the sheet when there is none, and again when the shader's runtime model changed
    // since it was built: a material woken before its shader was parsed would otherwise keep the
    // placeholder model's empty sheet, and its textures and values would never reach a pass.
    void EnsureSheet()
    {
        if (m_PropertySheet == nullptr || m_SheetCheckedAt != Shader::LatestRuntimeStamp())
            RefreshSheet();
    }
    void RefreshSheet();
    // The sheet in place counts as built from the shader's current model (a copied sheet is
    // taken as it is, whatever shader it came from).
    void MarkSheetCurrent();
    // Marks the state hashes stale when the name is one the shader's state or shadow caster reads.
    void MarkHashesStaleFor(int32_t name);
    void CollectHashNames();
    bool IsColorProperty(int32_t name) const;
    void WriteSheetVectorComponent(int32_t name, int component, float value, bool convert);
    void SetKeywordText();

    PPtr<Shader> m_Shader;
    Tintlore::PropertySheet* m_PropertySheet = nullptr;
    uint32_t m_SheetShaderStamp = 0; // the shader's runtime stamp the sheet was built from
    uint32_t m_SheetCheckedAt = 0;   // the newest stamp of any shader when that was last checked
    bool m_PassCacheDirty = false;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_InstanceOwnerID = 0;
    OlvexPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    int32_t m_ShadowStateHash = 0;
    int32_t m_StateValuesHash = 0;
    uint32_t m_LightmapFlags = kDefaultLightmapFlags;
    bool m_HashesStale = false;
    // The names MarkHashesStaleFor watches, sorted, for the runtime model of m_SheetShaderStamp.
    std::vector<int32_t> m_HashNames;
    uint32_t m_HashNamesStamp = 0;
    bool m_HashNamesBuilt = false;
    std::map<ShaderTagID, ShaderTagID> m_TagMap;
};

// Work of the procedural-materials area, installed by it at start-up: the copy of a procedural
// source (null: it copies as a plain material).
struct MaterialCopyHooks
{
    Material* (*cloneProcedural)(Material& source);
};
MaterialCopyHooks& GetMaterialCopyHooks();

class UnusedAssetCollector;
// The unused-asset collection's search of a material: its shader, then the texture of each entry
// of its saved texture map, in map order.
void MarkMaterialDependencies(Object& material, UnusedAssetCollector& collector);

// Publishes the material class (its initialise and cleanup keep the shared materials).
void PublishMaterialClass();
