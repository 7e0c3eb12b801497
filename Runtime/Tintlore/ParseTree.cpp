/*
 * Fills in the parse tree's data: default render state, vertex channel bindings, material
 * properties and sub-program parameters, plus the test that drops sub-programs meant for another
 * renderer. Values follow one convention, where a name index of -1 means a literal and any other
 * index a material property. Sub-program parameters depend on call order, since a value or matrix
 * belongs to the constant buffer added last before it. The destroy functions at the end free a
 * whole branch through its owning pointers.
 */
#include "Runtime/Tintlore/ParseTree.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StringUtility.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <cstring>

namespace Tintlore
{
namespace
{
FloatValue Literal(float value)
{
    return FloatValue{value, -1};
}

int32_t PropertyIndex(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

// All five names stay -1, the four components' and the vector's own, so no part is looked up as a
// property.
VectorValue LiteralVector(float x, float y, float z, float w)
{
    return VectorValue{Literal(x), Literal(y), Literal(z), Literal(w), -1};
}
} // namespace

void ParserChannelMap::Clear()
{
    // -1 rather than 0 marks an unbound component, because 0 is a real channel (Vertex).
    for (int32_t& channel : source)
        channel = -1;
    targetMask = 0;
    sourceMask = 0;
}

// Channel and component numbers differ, so the pairs cross: channel 1 goes with component 2 and
// channel 2 with component 1. Channels 3 to 7 may feed components 3 to 11, while components 12 to
// 27 and -1 accept any channel. So (3, 5) passes and (3, 1) is reported.
bool IsValidChannelBinding(int s, int c, ShaderErrorSet& errors)
{
    const bool valid = (s == 0 && c == 0) || c == -1 || (c >= 12 && c <= 27) || (s == 1 && c == 2) ||
                       (s == 2 && c == 1) || (s >= 3 && s <= 7 && c >= 3 && c <= 11);
    if (!valid)
        errors.Add(FormatToString("Invalid channel binding (%d to %d)", s, c), 0, false);
    return valid;
}

void ParserChannelMap::Bind(int s, int c, bool check, ShaderErrorSet& errors)
{
    if (check && !IsValidChannelBinding(s, c, errors))
        return;
    // Component -1 passes the check above yet has no slot, and unchecked calls may bring any
    // number, so the range test guards both the array and the shift. Component 3, for example,
    // sets bit 8 in targetMask.
    if (c >= 0 && c < kVertexComponentCount)
    {
        source[c] = s;
        targetMask |= 1u << c;
    }
    // An unknown channel name gives -1, which has no bit.
    if (s >= 0 && s < 32)
        sourceMask |= 1u << s;
}

// Bindings in the other map win; components it leaves at -1 keep what this map already had.
void ParserChannelMap::Merge(const ParserChannelMap& other)
{
    for (int i = 0; i < kVertexComponentCount; ++i)
    {
        const int s = other.source[i];
        if (s == -1)
            continue;
        source[i] = s;
        targetMask |= 1u << i;
        if (s >= 0 && s < 32)
            sourceMask |= 1u << s;
    }
}

void ParserState::ApplyRootDefaults()
{
    name.clear();
    tags.clear();
    lod = 0;
    ParserRenderState& rs = renderState;
    // Starting from a fresh state turns every field not set below into its declared default,
    // mostly the literal 0, so nothing survives from an earlier use.
    rs = ParserRenderState();
    rs.zTest = Literal(4);
    rs.zWrite = Literal(1);
    rs.alphaTestFunction = 0;
    rs.cull = Literal(2);
    rs.lighting = false;
    rs.blendSrc = Literal(1);
    rs.blendDst = Literal(0);
    rs.blendSrcAlpha = Literal(1);
    rs.blendDstAlpha = Literal(0);
    rs.colorMask = Literal(15);
    // w above one marks "no colour command given" to the conversion.
    rs.color = LiteralVector(0, 0, 0, 1.1f);
    rs.diffuse = rs.ambient = rs.specular = rs.emission = LiteralVector(0, 0, 0, 1);
    // The three groups start at 0, 4 and 8 and the comparison is entry 3 of each, so this sets
    // slots 3, 7 and 11.
    for (int group : {0, (int)ParserRenderState::kStencilFront, (int)ParserRenderState::kStencilBack})
        rs.stencil[group + ParserRenderState::kStencilComp] = Literal(8);
    rs.stencil[ParserRenderState::kStencilReadMask] = Literal(255);
    rs.stencil[ParserRenderState::kStencilWriteMask] = Literal(255);
    // Unlike the literals above, the fog values carry a property name, so they are looked up at
    // set-up unless the shader overrides them.
    rs.fogStart = FloatValue{0, PropertyIndex("olvex_FogStart")};
    rs.fogEnd = FloatValue{0, PropertyIndex("olvex_FogEnd")};
    rs.fogDensity = FloatValue{0, PropertyIndex("olvex_FogDensity")};
    rs.fogColor = LiteralVector(0, 0, 0, 0);
    // Only the vector as a whole is named; its four components remain literals.
    rs.fogColor.name = PropertyIndex("olvex_FogColor");
    rs.fogMode = -1;
    rs.gpuProgramId = -1;
    rs.colorMaterial = 0;
    rs.channels.Clear();
}

// Splits the attributes in two: known ones, matched without regard to case, become flag bits, and
// the rest are kept as text. The default value is left for the caller to fill in.
ParserProperty MakeParserProperty(const std::string& name, const std::string& description, ParserPropertyKind kind,
                                  const std::vector<std::string>& attributes)
{
    static const struct
    {
        const char* text;
        // A row's position is its bit number, so the order must match ParserPropertyFlag. "Normal"
        // is row 3 and gives 1 << 3 = 8; "Gamma" and "sRGB" share row 5 and both give 32.
        const char* alternative;
    } kKnown[] = {{"HideInInspector", nullptr}, {"PerRendererData", nullptr}, {"NoScaleOffset", nullptr},
                  {"Normal", nullptr},          {"HDR", nullptr},             {"Gamma", "sRGB"}};
    ParserProperty property;
    property.name = name;
    property.description = description;
    property.kind = kind;
    for (const std::string& attribute : attributes)
    {
        bool known = false;
        for (size_t bit = 0; bit < std::size(kKnown) && !known; ++bit)
        {
            if (CompareIgnoreCase(attribute.c_str(), kKnown[bit].text) == 0 ||
                (kKnown[bit].alternative && CompareIgnoreCase(attribute.c_str(), kKnown[bit].alternative) == 0))
            {
                property.flags |= 1u << bit;
                known = true;
            }
        }
        if (!known)
            property.attributes.push_back(attribute);
    }
    return property;
}

void AddFloatProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value)
{
    ParserProperty property = MakeParserProperty(name, description, kParserPropertyFloat, attributes);
    property.defaultValue[0] = value;
    properties.push_back(std::move(property));
}

static void AddFourValueProperty(ParserPropertyList& properties, ParserPropertyKind kind, const std::string& name,
                                 const std::string& description, const std::vector<std::string>& attributes,
                                 const float value[4])
{
    ParserProperty property = MakeParserProperty(name, description, kind, attributes);
    // The size comes from the destination, as the array parameter is really a pointer. Callers
    // must therefore pass four readable floats.
    std::memcpy(property.defaultValue, value, sizeof(property.defaultValue));
    properties.push_back(std::move(property));
}

void AddVectorProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, const float value[4])
{
    AddFourValueProperty(properties, kParserPropertyVector, name, description, attributes, value);
}

void AddColorProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, const float value[4])
{
    AddFourValueProperty(properties, kParserPropertyColor, name, description, attributes, value);
}

// Packs value, minimum and maximum into the first three default slots and leaves the fourth at 0.
// The value is stored as given, without clamping to the range.
void AddRangeProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value, float min, float max)
{
    ParserProperty property = MakeParserProperty(name, description, kParserPropertyRange, attributes);
    property.defaultValue[0] = value;
    property.defaultValue[1] = min;
    property.defaultValue[2] = max;
    properties.push_back(std::move(property));
}

void AddTextureProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const ParserTextureDefault& texture)
{
    ParserProperty property = MakeParserProperty(name, description, kParserPropertyTexture, attributes);
    property.defaultTexture = texture.name;
    property.textureDimension = texture.dimension;
    properties.push_back(std::move(property));
}

ParserSubProgram::ParserSubProgram()
{
    // Reserves capacity only; the lists start empty.
    values.reserve(8);
    matrices.reserve(4);
    textures.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // Clearing first makes the call replace the earlier set instead of adding to it.
    keywords.Clear();
    for (const std::string& name : names)
        keywords.Enable(ShaderKeywordMap::Create(name.c_str()));
}

// Also opens the buffer for what follows: value and matrix parameters added from now on go into it
// until another is added.
void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ParserConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    constantBuffers.push_back(std::move(buffer));
}

void ParserSubProgram::AddConstantBufferBinding(const std::string& name, int bindPoint)
{
    constantBufferBindings.push_back({name, bindPoint});
}

// Before the first constant buffer, parameters go to the sub-program's own list, afterwards to the
// newest buffer. Adding a, then buffer B, then b leaves a in values and b in B's values.
void ParserSubProgram::AddValueParam(int type, int index, int count, const std::string& name)
{
    auto& list = constantBuffers.empty() ? values : constantBuffers.back().values;
    list.push_back({name, type, index, count});
}

void ParserSubProgram::AddMatrixParam(int type, int index, const std::string& name, int rows)
{
    auto& list = constantBuffers.empty() ? matrices : constantBuffers.back().matrices;
    list.push_back({name, type, index, rows});
}

void ParserSubProgram::AddTextureParam(int index, const std::string& name, int dimension, int sampler)
{
    // Textures stay on the sub-program even when a buffer is open. The struct takes sampler before
    // dimension, the reverse of the parameters, and as both are integers a swap would still
    // compile.
    textures.push_back({name, index, sampler, dimension});
}

bool SubProgramPlatformExcluded(int rendererKind, const char* platformText,
                                const std::vector<std::string>& platformWords)
{
    if (platformText == nullptr)
        return false;
    const char* required = nullptr;
    switch (rendererKind)
    {
        case 0: required = "opengl"; break;
        case 1: required = "d3d9"; break;
        case 2: required = "d3d11"; break;
        case 3: required = "ps3"; break;
        case 6: required = "xbox360"; break;
        case 12: required = "psp2"; break;
        case 13: required = "ps4"; break;
        case 14: required = "xboxone"; break;
        case kParserRendererGLES2:
        case kParserRendererGLES3:
        case kParserRendererGLCore:
            // One matching word is enough to keep the sub-program; with an empty word list it is
            // excluded.
            for (const std::string& word : platformWords)
                if (std::strstr(platformText, word.c_str()))
                    return false;
            return true;
        // Kinds without a case, Metal among them, exclude nothing.
        default: return false;
    }
    // A plain substring search: kind 2 looks for "d3d11", so the text "d3d9 " is excluded.
    return std::strstr(platformText, required) == nullptr;
}

void DestroySubProgramList(ParserSubProgramList* list)
{
    delete list;
}

void DestroyParserSubShader(ParserSubShader* subShader)
{
    // Passes are held by base pointer; the virtual destructor of ParserBasePass lets each kind
    // free its own members.
    delete subShader;
}

void DestroyParserShader(ParserShader* shader)
{
    delete shader;
}

} // namespace Tintlore
