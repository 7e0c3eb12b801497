/*
 * Turns curve paths into packed 32-bit keys, then reads and writes renderer materials and shader
 * values through them. ParseAttribute builds the key from text, BindValue turns it into a word
 * kept in the bound slot's head, and the get and set methods unpack that word on each call.
 * Parsing has to come first for material properties: it interns the name, which binding then looks
 * up by hash alone.
 */
#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kNameBits = 0x0FFFFFFFu;
constexpr int kKindVector = 0, kKindColor = 1, kKindFloat = 2;
constexpr char kSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPrefix[] = "material.";
// SetFloatValue reports emission to GI only for dynamic lightmap indices up to and including this
// value; 0xFFFE and above are left out.
constexpr uint16_t kLastRealTimeLightmap = 0xFFFD;

// Interned at start-up (queued during static initialisation), so binding finds it by hash.
FastPropertyName s_EmissionColorName;
const bool s_EmissionColorQueued = (s_EmissionColorName.Init("_EmissionColor"), true);

// Reads back the low 32 bits that WordHead stored in the pointer. Such a head is plain bits, not
// an address, and must not be dereferenced.
uint32_t SlotWord(const BoundValueSlot& slot) { return uint32_t(reinterpret_cast<uintptr_t>(slot.head)); }
void* WordHead(uint32_t word) { return reinterpret_cast<void*>(uintptr_t(word)); }
Renderer* SlotRenderer(const BoundValueSlot& slot) { return static_cast<Renderer*>(slot.target); }

float ColorComponentOf(const ColorRGBA& color, int c)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    return values[c & 3];
}
} // namespace

// --- material slots ---------------------------------------------------------------------------

bool RendererAnimationBinding::ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key)
{
    const size_t prefix = sizeof(kSlotPrefix) - 1;
    if (!objectReference || attribute == nullptr || std::strncmp(attribute, kSlotPrefix, prefix) != 0 ||
        std::strchr(attribute, ']') == nullptr)
        return false;
    // As the C library reads a long: spaces, a sign, digits, up to the first other character.
    const int32_t slot = int32_t(std::strtol(attribute + prefix, nullptr, 10));
    // Other negative numbers pass, so "data[-2]" binds, but the range checks in SetObjectValue and
    // GetObjectValue then ignore it.
    if (slot == -1)
        return false;
    key.attribute = uint32_t(slot);
    return true;
}

int32_t RendererAnimationBinding::BindValue(Object&, const CurveBindingKey& key, void*& head)
{
    head = WordHead(key.attribute);
    return kClassID_Material;
}

void RendererAnimationBinding::SetObjectValue(const BoundValueSlot& slot, int32_t instanceID)
{
    Renderer* renderer = SlotRenderer(slot);
    // Back to signed, so a key made from a negative slot fails the index test. The count is read
    // on each call because the material list can change size after binding.
    const int32_t index = int32_t(SlotWord(slot));
    if (renderer != nullptr && index >= 0 && index < renderer->GetMaterialCount())
        renderer->SetMaterial(instanceID, index);
}

int32_t RendererAnimationBinding::GetObjectValue(const BoundValueSlot& slot)
{
    Renderer* renderer = SlotRenderer(slot);
    const int32_t index = int32_t(SlotWord(slot));
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial(index);
}

// --- material properties ----------------------------------------------------------------------

bool RendererMaterialAnimationBinding::ParseAttribute(const char* attribute, bool objectReference,
                                                      CurveBindingKey& key)
{
    const size_t prefix = sizeof(kMaterialPrefix) - 1;
    if (objectReference || attribute == nullptr || std::strncmp(attribute, kMaterialPrefix, prefix) != 0)
        return false;
    const char* rest = attribute + prefix;
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
    {
        // The local object is dropped; Init is called for its effect on the shared name table,
        // where BindValue later finds the name by hash.
        FastPropertyName name;
        name.Init(rest);
        // Without a dot the whole value is animated: the component bits stay 0 and the kind puts
        // 0x80000000 into the key.
        key.attribute = (uint32_t(kKindFloat) << 30) | PropertyNameHash(rest);
        return true;
    }
    const std::string name(rest, size_t(dot - rest));
    const uint32_t hash = PropertyNameHash(name.c_str());
    FastPropertyName interned;
    interned.Init(name.c_str());
    // Exactly one character may follow the first dot. Testing dot[1] first keeps dot[2] from being
    // read beyond the end of the string.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    int component = 0, kind = kKindColor;
    switch (dot[1])
    {
    case 'r': component = 0; break;
    case 'g': component = 1; break;
    case 'b': component = 2; break;
    case 'a': component = 3; break;
    case 'x': component = 0; kind = kKindVector; break;
    case 'y': component = 1; kind = kKindVector; break;
    case 'z': component = 2; kind = kKindVector; break;
    case 'w': component = 3; kind = kKindVector; break;
    default: return false;
    }
    // For "_Color.g" component 1 gives 0x10000000 and kind 1 gives 0x40000000, so the key is the
    // hash with 0x50000000 on top.
    key.attribute = hash | (uint32_t(component) << 28) | (uint32_t(kind) << 30);
    return true;
}

int32_t RendererMaterialAnimationBinding::BindValue(Object&, const CurveBindingKey& key, void*& head)
{
    FastPropertyName name;
    FastPropertyName::FindByNameHash(&name, key.attribute & kNameBits);
    // Replaces the hash with the property's index, which the block and material lookups take, and
    // keeps the top four bits. Masking the index stops it from overwriting them.
    head = WordHead((uint32_t(name.index) & kNameBits) | (key.attribute & ~kNameBits));
    return kBoundValueFloat;
}

// The renderer's own block is asked first, since SetFloatValue writes there; a value missing from
// it comes from the first material that has the property. The result is 0 when neither has it.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundValueSlot& slot)
{
    Renderer* renderer = SlotRenderer(slot);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t word = SlotWord(slot);
    const int32_t id = int32_t(word & kNameBits);
    const int c = int((word >> 28) & 3), kind = int(word >> 30);
    if (const ShaderPropertyBlock* block = renderer->m_CustomProperties)
    {
        if (kind == kKindVector)
        {
            if (const float* v = block->FindVector(id))
                return v[c];
        }
        else if (kind == kKindColor)
        {
            ColorRGBA color;
            if (block->GetColor(id, color))
                return ColorComponentOf(color, c);
        }
        else if (kind == kKindFloat)
        {
            if (const float* f = block->FindFloat(id))
                return *f;
        }
    }
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = PPtr<Material>(renderer->GetMaterial(i));
        if (material == nullptr || !material->HasProperty(id))
            continue;
        if (kind == kKindVector || kind == kKindColor)
            return ColorComponentOf(material->GetColor(id), c);
        if (kind == kKindFloat)
            return material->GetFloat(id);
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundValueSlot& slot, float value)
{
    Renderer* renderer = SlotRenderer(slot);
    if (renderer == nullptr)
        return;
    const uint32_t word = SlotWord(slot);
    const int32_t id = int32_t(word & kNameBits);
    const int c = int((word >> 28) & 3), kind = int(word >> 30);
    // The first write creates the block; from then on GetFloatValue finds the written value there
    // before looking at any material.
    ShaderPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    if (kind == kKindVector)
        block.SetVectorComponent(id, 4, c, value);
    else if (kind == kKindColor)
        block.SetColorComponent(id, 4, c, value);
    else if (kind == kKindFloat)
        block.SetFloat(id, value);
    block.ComputeHash();
    // The third component is the last one a colour curve set writes: GI hears the colour once
    // per sample, and only for renderers it lights in real time.
    if (c != 2 || id != s_EmissionColorName.index || renderer->m_LightmapIndexDynamic > kLastRealTimeLightmap)
        return;
    // This call wrote a single component, so the whole colour is read back from the block; GI is
    // told nothing if the block has no colour under this name.
    ColorRGBA emission;
    if (!block.GetColor(id, emission))
        return;
    if (IEnlighten* gi = EnlightenInterface())
        gi->UpdateRendererEmission(*renderer, emission);
}

RendererAnimationBinding& RendererSlotBinding()
{
    // Constructed on the first call; later calls return the same object, so the address registered
    // below stays valid.
    static RendererAnimationBinding binding;
    return binding;
}

RendererMaterialAnimationBinding& RendererMaterialBinding()
{
    static RendererMaterialAnimationBinding binding;
    return binding;
}

void RegisterRendererAnimationBindings()
{
    IAnimation* animation = AnimationInterface();
    if (animation == nullptr)
        return;
    animation->RegisterBinding(kClassID_Renderer, kRendererSlotBindingType, &RendererSlotBinding());
    animation->RegisterBinding(kClassID_Renderer, kRendererMaterialBindingType, &RendererMaterialBinding());
}
