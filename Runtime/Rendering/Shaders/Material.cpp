/*
 * Keeps a material's values in two forms: saved maps keyed by interned name, and a property sheet
 * made from the shader's defaults with those maps laid over it, which is what passes read. Setters
 * update a saved entry if there is one and then the sheet. Two stamps tell whether the sheet still
 * matches the shader's runtime model; a sheet that no longer does is rebuilt from the maps.
 * Changes to values or keywords that feed the state hashes mark them stale, and SetPass recomputes
 * them just before it applies a pass.
 */
#include "Runtime/Rendering/Shaders/Material.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <cstring>

OLVEX_IMPLEMENT_SERIALIZE(Material)

namespace
{
Material* g_DefaultMaterial = nullptr;
Material* g_DefaultStandardMaterial = nullptr;
constexpr int kHideAndDontSave = 61;

bool IsLinearColorSpace() { return CurrentColorSpace() == 1; }
// Callers and the saved maps work with gamma values, while the sheet holds linear ones for
// properties flagged as colours. Every write to the sheet therefore goes through ToLinear and
// every read back through ToGamma; outside linear colour space both return the value unchanged.
float ToLinear(float value) { return IsLinearColorSpace() ? GammaToLinearSpace(value) : value; }
float ToGamma(float value) { return IsLinearColorSpace() ? LinearToGammaSpace(value) : value; }

// The offset must come from a successful lookup, since a negative one is not checked here. Copying
// the bytes keeps the read independent of how the value is aligned in the sheet's buffer.
float ReadFloat(const Tintlore::PropertySheet& sheet, int offset)
{
    float value;
    std::memcpy(&value, sheet.ValueAt(offset), sizeof(value));
    return value;
}

void ReadVector(const Tintlore::PropertySheet& sheet, int offset, float out[4])
{
    std::memcpy(out, sheet.ValueAt(offset), 4 * sizeof(float));
}

// Each entry of a kind's range with its value offset.
template <class F>
void ForEachEntryOfKind(const Tintlore::PropertySheet& sheet, Tintlore::PropertyKind kind, F&& visit)
{
    // Entries lie grouped by kind, so a kind's range ends where the next one starts. That makes
    // kind + 1 a needed argument even for textures, which SetTextureOverride relies on too.
    for (int entry = sheet.RangeStart(kind); entry < sheet.RangeStart(kind + 1); ++entry)
        visit(entry, sheet.NameAt(entry), sheet.FindOfKind(sheet.NameAt(entry), kind));
}

// Puts the keyword set back when the scope ends, on every return path, so that one material's
// keywords do not leak into the pass of the next one drawn with the same state.
struct KeywordRestore
{
    GlobalShaderState* state;
    ShaderKeywordSet saved;
    ~KeywordRestore() { state->keywords = saved; }
};
} // namespace

// ---------------------------------------------------------------- saved maps

int32_t OlvexPropertySheet::InternPropertyName(const std::string& name)
{
    return FastPropertyName::IndexOf(name.c_str());
}

// The map is ordered by interned index, which depends on the names met so far in this process.
// Sorting by the text with strcmp gives the same order for the same content in every run.
template <class V>
void OlvexPropertySheet::SortedByName(const std::map<int32_t, V>& map, StoredMap<StoredPair<StoredPropertyName, V>>& out)
{
    out.reserve(map.size());
    for (const auto& [name, value] : map)
    {
        FastPropertyName property;
        property.index = name;
        out.push_back({StoredPropertyName{property.GetName()}, value});
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0; });
}

// The template's body is in this source file, so the three value types used elsewhere have to be
// instantiated here to link.
template void OlvexPropertySheet::SortedByName(const TexEnvMap&, StoredMap<StoredPair<StoredPropertyName, OlvexTexEnv>>&);
template void OlvexPropertySheet::SortedByName(const FloatMap&, StoredMap<StoredPair<StoredPropertyName, float>>&);
template void OlvexPropertySheet::SortedByName(const ColorMap&, StoredMap<StoredPair<StoredPropertyName, ColorRGBA>>&);

// ---------------------------------------------------------------- life cycle

Material::Material(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}

Material::~Material() { ReleasePropertySheet(); }

// The destructor releases the sheet again without harm, because ReleasePropertySheet leaves a null
// pointer behind.
void Material::ReleaseOnMainThread() { ReleasePropertySheet(); }

int Material::GetReportedMemorySize() const
{
    const size_t sheet = m_PropertySheet != nullptr ? m_PropertySheet->MemoryUsage() : 0;
    return static_cast<int>(sizeof(Material) + sheet);
}

void Material::AwakeAfterLoad(int awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // The text is the stored form and the bit set is derived from it. The set has to be ready
    // before the sheet is built, because BuildPropertySheet ends by hashing the shadow caster's
    // state with these keywords.
    m_ShaderKeywordSet.Clear();
    ShaderKeywordSet::Parse(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    ReleasePropertySheet();
    BuildPropertySheet();
}

void Material::ResetWithShader(Shader* shader)
{
    m_CustomRenderQueue = -1;
    ReleasePropertySheet();
    m_SavedProperties = OlvexPropertySheet();
    m_Shader = PPtr<Shader>(shader);
    // A null shader still gets a sheet if the default shader exists, since BuildPropertySheet
    // falls back to it. Only when neither is there does the reset stop, with empty maps, no sheet
    // and the keyword set as it was.
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    m_ShaderKeywordSet.Clear();
    ShaderKeywordSet::Parse(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    BuildPropertySheet();
}

Material* Material::CreateFromCode(int awakeMode, MemoryLabel label)
{
    return NewEngineObject<Material>(awakeMode, label);
}

// Fills in the stored data only: no awake call is made here, so neither the keyword set nor a
// sheet is derived from that data yet.
Material* Material::CreateStored(const char* name, PPtr<Shader> shader, const OlvexPropertySheet& saved)
{
    Material* material = static_cast<Material*>(ProduceObject<Material>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(material);
    material->SetStoredForm(name, shader, saved);
    return material;
}

void Material::SetStoredForm(const char* name, PPtr<Shader> shader, const OlvexPropertySheet& saved)
{
    SetObjectName(name);
    m_Shader = shader;
    m_SavedProperties = saved;
}

Material* Material::CreateWithShader(Shader* shader, int hideFlags)
{
    Material* material = CreateFromCode(4, kMemBaseObject);
    material->ApplyHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetObjectName(shader->GetObjectName());
    // Assigned directly instead of through SetShader, which would also overwrite the custom render
    // queue with the shader's. A null shader is allowed and leaves the build to the default one.
    material->m_Shader = PPtr<Shader>(shader);
    material->BuildPropertySheet();
    return material;
}

// Copies the saved maps and lets BuildPropertySheet derive a new sheet, where GetInstanceForOwner
// duplicates the source's sheet as it stands. A null source yields a bare material that has only
// the hide flags applied.
Material* Material::CreateWithMaterial(Material* source, int hideFlags)
{
    Material* material = CreateFromCode(4, kMemBaseObject);
    material->ApplyHideFlags(hideFlags);
    if (source == nullptr)
        return material;
    material->SetObjectName(source->GetObjectName());
    material->m_Shader = source->m_Shader;
    OlvexPropertySheet& mine = material->m_SavedProperties;
    const OlvexPropertySheet& theirs = source->m_SavedProperties;
    mine.m_Floats.insert(theirs.m_Floats.begin(), theirs.m_Floats.end());
    mine.m_Colors.insert(theirs.m_Colors.begin(), theirs.m_Colors.end());
    mine.m_TexEnvs.insert(theirs.m_TexEnvs.begin(), theirs.m_TexEnvs.end());
    material->BuildPropertySheet();
    material->CopySettings(*source);
    return material;
}

Material* Material::DefaultMaterialInstance()
{
    if (g_DefaultMaterial == nullptr)
    {
        g_DefaultMaterial = CreateFromCode(4, kMemBaseObject);
        g_DefaultMaterial->ApplyHideFlags(kHideAndDontSave);
    }
    return g_DefaultMaterial;
}

// Made on first use and then shared by all callers. The lookup of "Standard" can fail because
// there is no script mapper or no such shader; the default shader then takes its place, and if
// that is null too, CreateWithShader accepts it.
Material* Material::DefaultStandardMaterial()
{
    if (g_DefaultStandardMaterial == nullptr)
    {
        const ScriptMapper* mapper = ScriptMapperInstance();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
        if (shader == nullptr)
            shader = Shader::GetDefault();
        g_DefaultStandardMaterial = CreateWithShader(shader, kHideAndDontSave);
    }
    return g_DefaultStandardMaterial;
}

MaterialCopyHooks& GetMaterialCopyHooks()
{
    // Created on first call, so hooks can be installed from any start-up order. The members start
    // as null, and GetInstanceForOwner takes a null cloneProcedural to mean a plain material copy.
    static MaterialCopyHooks hooks = {};
    return hooks;
}

// Gives an owner its private copy of a shared material. The first call copies the material and
// stamps the copy with the owner's id; when the caller passes that copy in later, the ids match
// and it comes back unchanged, so repeated calls do not pile up copies.
Material* Material::GetInstanceForOwner(Material* material, const Object& owner, int flags)
{
    if (material == nullptr)
        material = DefaultStandardMaterial();
    if (material->m_InstanceOwnerID == owner.GetInstanceID())
        return material;
    // Only logs: the copy is still made in edit mode. Bit 0 of the flags silences the message.
    if ((flags & 1) == 0 && !IsInPlayMode())
        OLVEX_ERROR_OBJECT(owner.GetInstanceID(),
                           "Instantiating material due to calling renderer.material during edit mode. This will leak "
                           "materials into the scene. You most likely want to use renderer.sharedMaterial instead.");
    // Brings the source's sheet up to date first, since the sheet is duplicated below together
    // with its hashes.
    material->EnsureSheet();
    // A procedural source makes its own kind of copy (its package, inputs and outputs); the
    // material part is copied below for both kinds.
    MaterialCopyHooks& hooks = GetMaterialCopyHooks();
    Material* copy = material->GetClassID() == kClassID_ProceduralMaterial && hooks.cloneProcedural != nullptr
                         ? hooks.cloneProcedural(*material)
                         : CreateFromCode(4, kMemBaseObject);
    const std::string name = std::string(material->GetObjectName()) + " (Instance)";
    copy->SetObjectName(name.c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstanceOwnerID = owner.GetInstanceID();
    // The copy may already have built a sheet of its own while being created; it is let go before
    // the pointer is overwritten, or its reference would leak.
    copy->ReleasePropertySheet();
    if (material->m_PropertySheet != nullptr)
    {
        copy->m_PropertySheet =
            OLVEX_NEW(Tintlore::PropertySheet, kMemShader)(copy->MemoryLabelOf(), *material->m_PropertySheet);
        copy->m_PropertySheet->owner = copy;
        // Without this stamp the next check could take the duplicate for outdated and rebuild it
        // from the maps, which would drop values that exist in the sheet alone, such as a texture
        // override.
        copy->MarkSheetCurrent();
    }
    copy->CopySettings(*material);
    copy->m_SavedProperties = material->m_SavedProperties;
    // Shader, keywords and sheet equal the source's, so its hashes hold for the copy as well. The
    // stale flag goes with them: a source awaiting a recompute gives a copy that recomputes at its
    // own first pass.
    copy->m_ShadowStateHash = material->m_ShadowStateHash;
    copy->m_StateValuesHash = material->m_StateValuesHash;
    copy->m_HashesStale = material->m_HashesStale;
    return copy;
}

// ---------------------------------------------------------------- shader and queue

Shader* Material::ResolvedShader() const { return static_cast<Shader*>(m_Shader); }

Shader* Material::ShaderOrDefault() const
{
    Shader* shader = ResolvedShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    // Null only empties the reference; sheet, saved values and custom queue stay as they are at
    // this point.
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    // Reads m_Shader, so it has to follow the assignment. The saved maps are kept across the
    // change, which lets values carry over to equally named properties of the new shader.
    BuildPropertySheet();
    // Replaces any custom queue set before, so a queue chosen by the caller must be set after the
    // shader. With no runtime model the result is -1, and RenderQueue asks the shader each time.
    m_CustomRenderQueue = shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->queue : -1;
    m_PassCacheDirty = true;
}

int Material::RenderQueue() const
{
    // Any negative value means no custom queue; 0 is a valid one and wins over the shader's.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = ShaderOrDefault();
    return shader != nullptr ? shader->GetRenderQueue() : -1;
}

// Counts the passes of the active subshader alone. The index is checked at both ends because a
// runtime model may have no usable active subshader; that case, like a missing shader or model,
// gives 0.
int Material::PassCount() const
{
    const Shader* shader = ShaderOrDefault();
    const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        runtime->activeSubShader >= static_cast<int>(runtime->subShaders.size()))
        return 0;
    return runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)]->PassCount();
}

// ---------------------------------------------------------------- the sheet

void Material::ReleasePropertySheet()
{
    if (m_PropertySheet != nullptr)
    {
        // The sheet is reference counted and can outlive this call if someone else holds it, so
        // its pointer back to this material is cleared before the reference is dropped.
        m_PropertySheet->owner = nullptr;
        m_PropertySheet->Release(kMemShader);
        m_PropertySheet = nullptr;
    }
    m_PassCacheDirty = true;
}

// Fills gaps only and never overwrites: with a saved float of 0.8 and a shader default of 0.5, the
// map keeps 0.8. Once a declared property has an entry, the setters find it and update it, which
// is how a value survives a rebuild of the sheet.
void Material::AddMissingDefaults(const Tintlore::PropertySheet& defaults)
{
    ForEachEntryOfKind(defaults, Tintlore::kPropertyFloat, [&](int, int32_t name, int offset) {
        if (m_SavedProperties.m_Floats.count(name) == 0)
            m_SavedProperties.m_Floats.emplace(name, ReadFloat(defaults, offset));
    });
    ForEachEntryOfKind(defaults, Tintlore::kPropertyVector, [&](int entry, int32_t name, int offset) {
        // Bit 1 marks the vectors derived from texture properties ("_ST", "_TexelSize", "_HDR").
        if ((defaults.FlagsAt(entry) & 2) != 0 || m_SavedProperties.m_Colors.count(name) != 0)
            return;
        float value[4];
        ReadVector(defaults, offset, value);
        m_SavedProperties.m_Colors.emplace(name, ColorRGBA(value[0], value[1], value[2], value[3]));
    });
    ForEachEntryOfKind(defaults, Tintlore::kPropertyTexture, [&](int, int32_t name, int) {
        if (m_SavedProperties.m_TexEnvs.count(name) != 0)
            return;
        // Only scale and offset are taken from the defaults. The texture reference stays that of a
        // fresh entry, so the shader's default texture is not saved as if the material had chosen
        // it.
        OlvexTexEnv env;
        if (const Tintlore::TextureEnv* record = defaults.FindTextureRecord(name))
        {
            env.m_Scale = Vector2f(record->scale[0], record->scale[1]);
            env.m_Offset = Vector2f(record->offset[0], record->offset[1]);
        }
        m_SavedProperties.m_TexEnvs.emplace(name, env);
    });
}

// Needs a sheet: the pointer is not checked, and callers test it first. A name the sheet does not
// have counts as no colour and is stored without conversion.
bool Material::IsColorProperty(int32_t name) const
{
    const int entry = m_PropertySheet->FindEntry(name);
    return entry >= 0 && (m_PropertySheet->FlagsAt(entry) & 1) != 0;
}

// Saved names the sheet lacks are skipped, not added. They usually belong to a shader used
// earlier, and they wait in the maps until a shader that declares them is set again.
void Material::ApplyMapsToSheet()
{
    Tintlore::PropertySheet& sheet = *m_PropertySheet;
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
        if (sheet.FindFloat(name) >= 0)
            sheet.SetFloat(name, IsColorProperty(name) ? ToLinear(value) : value);
    for (const auto& [name, color] : m_SavedProperties.m_Colors)
    {
        if (sheet.FindVector(name) < 0)
            continue;
        // The curve applies to r, g and b; alpha is passed through as it is.
        const bool convert = IsColorProperty(name);
        const float value[4] = {convert ? ToLinear(color.r) : color.r, convert ? ToLinear(color.g) : color.g,
                                convert ? ToLinear(color.b) : color.b, color.a};
        sheet.SetVector(name, value);
    }
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        if (sheet.FindTexture(name) < 0)
            continue;
        const float scale[2] = {env.m_Scale.x, env.m_Scale.y};
        const float offset[2] = {env.m_Offset.x, env.m_Offset.y};
        sheet.SetTextureWithScaleOffset(name, static_cast<Texture*>(env.m_Texture), scale, offset);
    }
}

// Records two things: the stamp of the shader model this sheet belongs to, and the latest stamp
// across all shaders at the time of the check. It runs even when no sheet can be made, with 0
// standing for no shader.
void Material::MarkSheetCurrent()
{
    const Shader* shader = ShaderOrDefault();
    m_SheetShaderStamp = shader != nullptr ? shader->RuntimeStamp() : 0;
    m_SheetCheckedAt = Shader::LatestRuntimeStamp();
}

void Material::RefreshSheet()
{
    // A newer overall stamp does not mean this material's shader changed. If the latest goes from
    // 7 to 8 while this shader's own stamp is still 5, as recorded, the sheet is kept and only
    // m_SheetCheckedAt moves to 8. The value is read before the build, so a stamp issued during it
    // is noticed at the next check.
    const uint32_t latest = Shader::LatestRuntimeStamp();
    const Shader* shader = ShaderOrDefault();
    if (m_PropertySheet == nullptr || (shader != nullptr && shader->RuntimeStamp() != m_SheetShaderStamp))
        BuildPropertySheet();
    m_SheetCheckedAt = latest;
}

// A null sheet afterwards is a normal outcome, for a material without a shader or with one that
// has no runtime model, and the reason the accessors test the pointer. The hashes come last
// because they are computed from the finished sheet.
void Material::BuildPropertySheet()
{
    ReleasePropertySheet();
    MarkSheetCurrent();
    Shader* shader = ShaderOrDefault();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    m_PropertySheet = shader->CreatePropertySheet(MemoryLabelOf());
    m_PropertySheet->owner = this;
    AddMissingDefaults(*m_PropertySheet);
    ApplyMapsToSheet();
    UpdateStateHashes();
}

// Completes the maps when there is no sheet. An existing sheet means they were completed when it
// was built, or were copied along with it. Otherwise a temporary sheet supplies the defaults and
// is released at once. It asks for the material's own shader only, so an unresolved one does not
// bring in the default shader's properties.
void Material::AddMissingDefaultsBeforeWrite()
{
    if (m_PropertySheet != nullptr)
        return;
    Shader* shader = ResolvedShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    Tintlore::PropertySheet* defaults = shader->CreatePropertySheet(MemoryLabelOf());
    AddMissingDefaults(*defaults);
    defaults->Release(kMemShader);
}

void Material::UpdateStateHashes()
{
    // Zero is the result whenever the hashes cannot be computed. The stale flag is cleared in that
    // case too, so SetPass does not try again on every draw. A material drawn with the default
    // shader for lack of its own also keeps zeros.
    m_ShadowStateHash = 0;
    m_StateValuesHash = 0;
    m_HashesStale = false;
    Shader* shader = ResolvedShader();
    if (shader == nullptr || m_PropertySheet == nullptr || shader->GetRuntimeShader() == nullptr || !HasGfxDevice())
        return;
    Tintlore::RuntimeShader& runtime = *shader->GetRuntimeShader();
    const GlobalShaderState* globals = GetGlobalShaderState();
    int casterIndex = 0;
    if (Tintlore::Pass* caster = shader->ShadowCasterPassForSubShader(shader->DefaultSubShaderIndex(), &casterIndex))
        m_ShadowStateHash =
            static_cast<int32_t>(caster->ShadowStateHash(m_ShaderKeywordSet, m_PropertySheet, globals));
    m_StateValuesHash = static_cast<int32_t>(Tintlore::PropertyValuesHash(
        runtime.stateProperties.data(), runtime.stateProperties.size(), m_PropertySheet, globals));
    // Prepares the state objects under the same hash that SetPass later hands to the pass, so this
    // has to follow the assignment above.
    runtime.PrepareStateObjects(m_StateValuesHash, m_PropertySheet, globals);
}

void Material::MarkHashesStaleFor(int32_t name)
{
    // Every setter asks: the names are gathered once per runtime model the sheet was built from,
    // not looked up through the shader on every value.
    if (!m_HashNamesBuilt || m_HashNamesStamp != m_SheetShaderStamp)
        CollectHashNames();
    // The search needs the sorted list CollectHashNames leaves. A name outside it feeds neither a
    // shadow caster nor the render state, so changing it keeps the hashes valid and spares the
    // next pass a recompute.
    if (std::binary_search(m_HashNames.begin(), m_HashNames.end(), name))
        m_HashesStale = true;
}

void Material::CollectHashNames()
{
    m_HashNames.clear();
    // Recorded before the early return, so a shader without a runtime model counts as collected
    // with an empty list and is not asked again on every set.
    m_HashNamesStamp = m_SheetShaderStamp;
    m_HashNamesBuilt = true;
    Shader* shader = ResolvedShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    const Tintlore::RuntimeShader& runtime = *shader->GetRuntimeShader();
    // The caster of every subshader, not only the default one: which one is the default follows
    // the global LOD, and a name too many only costs a hash recomputed for nothing.
    for (int sub = 0; sub < static_cast<int>(runtime.subShaders.size()); ++sub)
    {
        int casterIndex = 0;
        if (const Tintlore::Pass* caster = shader->ShadowCasterPassForSubShader(sub, &casterIndex))
            m_HashNames.insert(m_HashNames.end(), caster->usedProperties.names.begin(),
                               caster->usedProperties.names.end());
    }
    m_HashNames.insert(m_HashNames.end(), runtime.stateProperties.begin(), runtime.stateProperties.end());
    std::sort(m_HashNames.begin(), m_HashNames.end());
    m_HashNames.erase(std::unique(m_HashNames.begin(), m_HashNames.end()), m_HashNames.end());
}

// ---------------------------------------------------------------- values

void Material::SetFloat(int32_t name, float value)
{
    // The map is updated but not extended: a name with no saved entry goes into the sheet alone
    // and is gone after a rebuild. The map is written before EnsureSheet, so a rebuild triggered
    // there already picks up the new value.
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsureSheet();
    m_PassCacheDirty = true;
    if (m_PropertySheet != nullptr)
        m_PropertySheet->SetFloat(name, m_PropertySheet->FindFloat(name) >= 0 && IsColorProperty(name) ? ToLinear(value) : value);
    // Comes after EnsureSheet because it compares the collected names with m_SheetShaderStamp,
    // which a rebuild may just have moved.
    MarkHashesStaleFor(name);
}

void Material::SetColor(int32_t name, const ColorRGBA& color)
{
    // The map receives the colour as the caller gave it; only the sheet's copy is converted.
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    EnsureSheet();
    m_PassCacheDirty = true;
    if (m_PropertySheet != nullptr)
    {
        // A name the sheet lacks is added as it is: only declared colours go through the curve.
        const int entry = m_PropertySheet->FindEntryOfKind(name, Tintlore::kPropertyVector);
        const bool convert = entry >= 0 && (m_PropertySheet->FlagsAt(entry) & 1) != 0;
        const float value[4] = {convert ? ToLinear(color.r) : color.r, convert ? ToLinear(color.g) : color.g,
                                convert ? ToLinear(color.b) : color.b, color.a};
        if (entry >= 0)
        {
            // Component by component: a set-up per draw writes several vectors, and copying the
            // array in one block waits for its separate stores to land.
            float* stored = reinterpret_cast<float*>(m_PropertySheet->MutableValueAt(m_PropertySheet->OffsetAt(entry)));
            for (int i = 0; i < 4; ++i)
                stored[i] = value[i];
        }
        else
            m_PropertySheet->SetVector(name, value);
    }
    MarkHashesStaleFor(name);
}

// The sheet takes whole vectors, so the other three components are read first and written back.
// For a name it lacks they start at zero: setting component 1 to 0.5 stores (0, 0.5, 0, 0). The
// caller must have checked the sheet and the component's range.
void Material::WriteSheetVectorComponent(int32_t name, int component, float value, bool convert)
{
    float vector[4] = {0, 0, 0, 0};
    const int offset = m_PropertySheet->FindVector(name);
    if (offset >= 0)
        ReadVector(*m_PropertySheet, offset, vector);
    vector[component] = convert ? ToLinear(value) : value;
    m_PropertySheet->SetVector(name, vector);
}

void Material::SetColorComponent(int32_t name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name);
    // Indexing from r relies on ColorRGBA holding r, g, b and a as four consecutive floats; the
    // range check above keeps the index inside them.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    EnsureSheet();
    m_PassCacheDirty = true;
    if (m_PropertySheet != nullptr)
        WriteSheetVectorComponent(name, component, value,
                                  m_PropertySheet->FindVector(name) >= 0 && IsColorProperty(name));
    MarkHashesStaleFor(name);
}

void Material::SetTexture(int32_t name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    EnsureSheet();
    m_PassCacheDirty = true;
    // Tests the material's own shader, not the fallback: a sheet built from the default shader is
    // left alone, while an existing saved entry has already taken the texture.
    const Shader* shader = ResolvedShader();
    if (m_PropertySheet != nullptr && shader != nullptr && shader->GetRuntimeShader() != nullptr)
        m_PropertySheet->SetTexture(name, texture);
    MarkHashesStaleFor(name);
}

// Swaps the texture in every sheet slot that currently holds the given texture id. The saved maps
// are not touched, so GetTexture still returns the original, and a rebuild of the sheet undoes the
// override.
void Material::SetTextureOverride(TextureID replaced, Texture* texture)
{
    EnsureSheet();
    if (m_PropertySheet == nullptr)
        return;
    m_PassCacheDirty = true;
    for (int entry = m_PropertySheet->RangeStart(Tintlore::kPropertyTexture);
         entry < m_PropertySheet->RangeStart(Tintlore::kPropertyTexture + 1); ++entry)
    {
        const int32_t name = m_PropertySheet->NameAt(entry);
        const Tintlore::TextureEnv* record = m_PropertySheet->FindTextureRecord(name);
        if (record != nullptr && record->textureID == replaced)
            m_PropertySheet->SetTexture(name, texture);
    }
}

void Material::SetTextureOffset(int32_t name, const Vector2f& offset)
{
    SetTextureScaleOffsetComponent(name, 2, offset.x);
    SetTextureScaleOffsetComponent(name, 3, offset.y);
}

void Material::SetTextureScale(int32_t name, const Vector2f& scale)
{
    SetTextureScaleOffsetComponent(name, 0, scale.x);
    SetTextureScaleOffsetComponent(name, 1, scale.y);
}

// Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. Component 3, for example, is
// not below 2 and so picks m_Offset, and being odd it picks y. Other numbers are ignored.
void Material::SetTextureScaleOffsetComponent(int32_t name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        Vector2f& pair = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    EnsureSheet();
    m_PassCacheDirty = true;
    if (m_PropertySheet != nullptr)
        m_PropertySheet->SetTextureScaleOffsetComponent(name, component, value);
    MarkHashesStaleFor(name);
}

// Undoes the conversion SetFloat made, so a caller reads back the value it set, apart from
// rounding. A missing property or sheet reads as 0.
float Material::GetFloat(int32_t name)
{
    EnsureSheet();
    const int offset = m_PropertySheet != nullptr ? m_PropertySheet->FindFloat(name) : -1;
    if (offset < 0)
        return 0.0f;
    const float value = ReadFloat(*m_PropertySheet, offset);
    return IsColorProperty(name) ? ToGamma(value) : value;
}

ColorRGBA Material::GetColor(int32_t name)
{
    EnsureSheet();
    const int offset = m_PropertySheet != nullptr ? m_PropertySheet->FindVector(name) : -1;
    if (offset < 0)
        return ColorRGBA();
    float value[4];
    ReadVector(*m_PropertySheet, offset, value);
    if (IsColorProperty(name))
        return ColorRGBA(ToGamma(value[0]), ToGamma(value[1]), ToGamma(value[2]), value[3]);
    return ColorRGBA(value[0], value[1], value[2], value[3]);
}

Texture* Material::GetTexture(int32_t name)
{
    EnsureSheet();
    // Answers from the saved map, not the sheet, so a texture that was only written to the sheet
    // is not found. EnsureSheet goes first because a rebuild can add entries to the map.
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? static_cast<Texture*>(saved->second.m_Texture) : nullptr;
}

// Asks the sheet: a value saved for some other shader does not count, but a name a setter added to
// the sheet does.
bool Material::HasProperty(int32_t name)
{
    EnsureSheet();
    return m_PropertySheet != nullptr && m_PropertySheet->FindEntry(name) >= 0;
}

// Takes over what is not a property value. Keyword text and keyword set are copied as a pair, so
// they stay in step without parsing the text again.
void Material::CopySettings(const Material& source)
{
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_ShaderKeywordSet = source.m_ShaderKeywordSet;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    if (&source != this)
        m_TagMap = source.m_TagMap;
    m_LightmapFlags = source.m_LightmapFlags;
}

// Takes the source's values and settings but not its shader. The sheet is a duplicate of the
// source's and is then stamped with this material's shader. The source cannot be const, because
// EnsureSheet may have to build its sheet first.
void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source == this)
        return;
    m_SavedProperties = source.m_SavedProperties;
    ReleasePropertySheet();
    source.EnsureSheet();
    if (source.m_PropertySheet != nullptr)
    {
        m_PropertySheet = OLVEX_NEW(Tintlore::PropertySheet, kMemShader)(MemoryLabelOf(), *source.m_PropertySheet);
        m_PropertySheet->owner = this;
        MarkSheetCurrent();
    }
    m_PassCacheDirty = true;
    CopySettings(source);
    // The source's hashes are not taken over, since this material may have another shader; the
    // next SetPass computes them from the new sheet and keywords.
    m_HashesStale = true;
}

// ---------------------------------------------------------------- keywords and tags

void Material::SetKeywordText()
{
    // Rewrites the text from the set, so that parsing it again on the next load gives the same
    // keywords. The shadow hash includes the keywords, hence the stale mark.
    ShaderKeywordSet::ToString(m_ShaderKeywordSet, m_ShaderKeywords);
    m_HashesStale = true;
}

void Material::EnableKeyword(const std::string& keyword)
{
    const ShaderKeyword index = ShaderKeywordMap::Create(keyword.c_str());
    // An already enabled keyword returns early, which keeps the hashes valid when a caller enables
    // it every frame.
    if (index == kRefusedShaderKeyword || m_ShaderKeywordSet.IsEnabled(index))
        return;
    m_ShaderKeywordSet.Enable(index);
    SetKeywordText();
}

void Material::DisableKeyword(const std::string& keyword)
{
    const ShaderKeyword index = ShaderKeywordMap::Create(keyword.c_str());
    if (index == kRefusedShaderKeyword || !m_ShaderKeywordSet.IsEnabled(index))
        return;
    // The set is stored in 64-bit words: keyword 70 is in word 70 >> 6 = 1, at bit 70 & 63 = 6.
    m_ShaderKeywordSet.bits[index >> 6] &= ~(uint64_t(1) << (index & 63));
    SetKeywordText();
}

void Material::GetShaderKeywords(std::vector<std::string>& out) const
{
    ShaderKeywordSet::SortedNames(m_ShaderKeywordSet, out);
}

ShaderTagID Material::GetTag(ShaderTagID tag) const
{
    const auto found = m_TagMap.find(tag);
    return found != m_TagMap.end() ? found->second : -1;
}

// Going through a map keyed by text sorts the tags by name, so the output does not depend on the
// order in which their ids were handed out.
void Material::TagMapToTexts(StoredTagMap& out) const
{
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : m_TagMap)
        texts.emplace(ShaderTagMap::NameOf(key), ShaderTagMap::NameOf(value));
    for (const auto& [key, value] : texts)
        out.push_back({key, value});
}

void Material::TagMapFromTexts(const StoredTagMap& stored)
{
    std::map<std::string, std::string> texts;
    // emplace keeps the first of several equal keys: the pairs (A, 1) and (A, 2) leave A with 1.
    for (const auto& pair : stored)
        texts.emplace(pair.first, pair.second);
    m_TagMap.clear();
    for (const auto& [key, value] : texts)
    {
        const ShaderTagID valueID = ShaderTagMap::Intern(value.c_str());
        const ShaderTagID keyID = ShaderTagMap::Intern(key.c_str());
        m_TagMap[keyID] = valueID;
    }
}

// ---------------------------------------------------------------- drawing

const ChannelBindingMask* Material::SetPass(Tintlore::Pass* pass, GlobalShaderState* state, Shader* shader,
                                            int passIndex)
{
    (void)passIndex;
    // Stands in when neither the caller nor the process has a state. It is declared before the
    // restore object and so destroyed after it, which keeps the memory valid when the keywords are
    // written back.
    GlobalShaderState fallback;
    if (state == nullptr)
        state = GetGlobalShaderState() != nullptr ? GetGlobalShaderState() : &fallback;
    KeywordRestore restore{state, state->keywords};
    // The material's keywords are added to those already on; a material cannot switch a global
    // keyword off.
    state->keywords.bits[0] |= m_ShaderKeywordSet.bits[0];
    state->keywords.bits[1] |= m_ShaderKeywordSet.bits[1];
    // Goes before the stale test: a rebuild recomputes the hashes itself and clears the flag, so
    // they are not computed twice, and a recompute below reads a current sheet.
    EnsureSheet();
    if (m_HashesStale)
        UpdateStateHashes();
    // No pass cache is ever filled in this build: clearing the flag is the whole reset.
    m_PassCacheDirty = false;
    if (HasGfxDevice())
        CurrentGfxDevice().CountSetPass();
    return pass->Apply(m_StateValuesHash, m_PropertySheet, state, shader);
}

// Null means that nothing was applied, because there is no runtime model or an index is out of
// range. The subshader is the caller's choice and need not be the active one.
const ChannelBindingMask* Material::SetPassByIndex(int passIndex, GlobalShaderState* state, int subShaderIndex)
{
    Shader* shader = ShaderOrDefault();
    Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(runtime->subShaders.size()))
        return nullptr;
    Tintlore::SubShader& sub = *runtime->subShaders[static_cast<size_t>(subShaderIndex)];
    if (passIndex < 0 || passIndex >= sub.PassCount())
        return nullptr;
    return SetPass(sub.passes[static_cast<size_t>(passIndex)], state, shader, passIndex);
}

// Covers the shader id, the keyword bits and the saved maps; queue, tags, lightmap flags and
// values found only in the sheet do not count. The maps iterate in key order, so insertion order
// has no effect. Interned names and instance ids go in as numbers, so the hash is for comparing
// materials within one process.
uint32_t Material::ComputeContentHash() const
{
    uint32_t crc = Crc32Begin();
    const InstanceID shader = m_Shader.GetInstanceID();
    crc = Crc32Update(crc, &shader, sizeof(shader));
    crc = Crc32Update(crc, m_ShaderKeywordSet.bits, sizeof(m_ShaderKeywordSet.bits));
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        const InstanceID texture = env.m_Texture.GetInstanceID();
        crc = Crc32Update(crc, &name, sizeof(name));
        crc = Crc32Update(crc, &env.m_Scale, sizeof(env.m_Scale));
        crc = Crc32Update(crc, &env.m_Offset, sizeof(env.m_Offset));
        crc = Crc32Update(crc, &texture, sizeof(texture));
    }
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
    {
        crc = Crc32Update(crc, &name, sizeof(name));
        crc = Crc32Update(crc, &value, sizeof(value));
    }
    for (const auto& [name, color] : m_SavedProperties.m_Colors)
    {
        crc = Crc32Update(crc, &name, sizeof(name));
        crc = Crc32Update(crc, &color, sizeof(color));
    }
    return Crc32End(crc);
}

// Only sets flags; the cost of recomputing falls on each material's next SetPass, so materials
// that are not drawn cost nothing more.
void Material::ResetAllLinkedPassCaches()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Material, materials, false);
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        material->m_PassCacheDirty = true;
        material->m_HashesStale = true;
    }
}

// ---------------------------------------------------------------- class

namespace
{
void InitializeMaterialClass()
{
    // Materials are the most common assets the collection searches: it marks their few
    // references directly instead of walking their whole serialized form.
    SetMarkDependenciesFunction(kClassID_Material, &MarkMaterialDependencies);
}

void CleanupMaterialClass()
{
    // Forgets the pointers without destroying the objects. Left set, they could be returned after
    // the objects are gone; as null, they make the next request create new ones.
    g_DefaultMaterial = nullptr;
    g_DefaultStandardMaterial = nullptr;
}
} // namespace

// Replaces the general walk for this class, so a new kind of object reference added to Material
// must be marked here as well, or the collection may unload what it points to. Textures held only
// by the sheet are not marked.
void MarkMaterialDependencies(Object& object, UnusedAssetCollector& collector)
{
    const Material& material = static_cast<const Material&>(object);
    MarkInstanceID(material.GetShaderPPtr().GetInstanceID(), collector);
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        MarkInstanceID(entry.second.m_Texture.GetInstanceID(), collector);
}

void PublishMaterialClass()
{
    PublishClassCallbacks(kClassID_Material, &ProduceObject<Material>, sizeof(Material), &InitializeMaterialClass, nullptr,
                          &CleanupMaterialClass);
}
