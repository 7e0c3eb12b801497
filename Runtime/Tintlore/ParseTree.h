#pragma once
// The parse tree of one Tintlore shader text and the small operations that build it.
//
// The grammar (ShaderParser.h) fills a ParserShader; every owned pointer here is a unique_ptr,
// so dropping a tree, a pass or a sub-program list at any point (a failed parse included)
// frees all it holds. Render state is plain data copied scope to scope. One parse at a time,
// on the parse driver's thread.
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ShaderErrorSet;

namespace Tintlore
{

// A render-state value: a literal, or (name != -1) a material property looked up at set-up.
struct FloatValue
{
    float value = 0.0f;
    int32_t name = -1;
};

struct VectorValue
{
    FloatValue x, y, z, w;
    int32_t name = -1;
};

typedef std::map<ShaderTagID, ShaderTagID> ParserTagMap;

constexpr int kVertexComponentCount = 28;

// Vertex component (0 vertex, 1 colour, 2 normal, 3 texcoord, 4..11 texcoord0..7, 12..27
// attributes) to shader channel (Vertex 0 .. Tangent 7).
struct ParserChannelMap
{
    int32_t source[kVertexComponentCount];
    uint32_t targetMask;
    uint32_t sourceMask;

    ParserChannelMap() { Clear(); }
    void Clear();
    // With check set, an invalid binding is reported and not recorded.
    void Bind(int sourceChannel, int component, bool check, ShaderErrorSet& errors);
    void Merge(const ParserChannelMap& other);
};

// Reports "Invalid channel binding (%d to %d)" at line 0 when the binding is not valid.
bool IsValidChannelBinding(int sourceChannel, int component, ShaderErrorSet& errors);

struct ParserRenderState
{
    FloatValue zTest;
    FloatValue zWrite;
    int32_t alphaTestFunction = 0;
    FloatValue alphaTestReference;
    FloatValue shininess;
    FloatValue cull;
    FloatValue offsetFactor, offsetUnits;
    bool lighting = false;
    FloatValue alphaToMask;
    FloatValue blendSrc, blendDst, blendSrcAlpha, blendDstAlpha;
    FloatValue blendOp, blendOpAlpha;
    FloatValue colorMask;
    VectorValue color;
    VectorValue diffuse, ambient, specular, emission;
    bool separateSpecular = false;
    // pass, fail, zFail, comp; the same for front and back; readMask, writeMask, ref.
    enum { kStencilPass, kStencilFail, kStencilZFail, kStencilComp, kStencilFront = 4, kStencilBack = 8,
           kStencilReadMask = 12, kStencilWriteMask, kStencilRef, kStencilCount };
    FloatValue stencil[kStencilCount];
    FloatValue fogStart, fogEnd, fogDensity;
    VectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramId = 0;
    int32_t colorMaterial = 0;
    ParserChannelMap channels;
};

struct ParserState
{
    std::string name;
    ParserRenderState renderState;
    ParserTagMap tags;
    int32_t lod = 0;

    // The defaults of the root scope; every later scope starts as a copy of its parent.
    void ApplyRootDefaults();
};

class ParserStateStack
{
public:
    void PushRoot(const ParserState& root) { m_Scopes.push_back(root); }
    void Push() { m_Scopes.push_back(m_Scopes.back()); }
    void Pop() { m_Scopes.pop_back(); }
    ParserState& Top() { return m_Scopes.back(); }
    size_t Depth() const { return m_Scopes.size(); }
    void Clear() { m_Scopes.clear(); }

private:
    std::vector<ParserState> m_Scopes;
};

enum ParserPropertyKind { kParserPropertyColor, kParserPropertyVector, kParserPropertyFloat, kParserPropertyRange,
                          kParserPropertyTexture };

enum ParserPropertyFlag
{
    kPropertyHideInInspector = 1 << 0,
    kPropertyPerRendererData = 1 << 1,
    kPropertyNoScaleOffset = 1 << 2,
    kPropertyNormal = 1 << 3,
    kPropertyHDR = 1 << 4,
    kPropertyGamma = 1 << 5,
};

struct ParserTextureDefault
{
    std::string name;
    int32_t dimension = 5;
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    ParserPropertyKind kind = kParserPropertyFloat;
    uint32_t flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    std::string defaultTexture;
    int32_t textureDimension = 5;
};
typedef std::vector<ParserProperty> ParserPropertyList;

ParserProperty MakeParserProperty(const std::string& name, const std::string& description, ParserPropertyKind kind,
                                  const std::vector<std::string>& attributes);
void AddFloatProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value);
void AddVectorProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, const float value[4]);
void AddColorProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, const float value[4]);
void AddRangeProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value, float min, float max);
void AddTextureProperty(ParserPropertyList& properties, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const ParserTextureDefault& texture);

struct ParserValueParam { std::string name; int32_t type; int32_t index; int32_t count; };
struct ParserMatrixParam { std::string name; int32_t type; int32_t index; int32_t rows; };
struct ParserTextureParam { std::string name; int32_t index; int32_t sampler; int32_t dimension; };
struct ParserBufferParam { std::string name; int32_t index; };
struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserValueParam> values;
    int32_t size = 0;
};
struct ParserConstantBufferBinding { std::string name; int32_t index; };

struct ParserSubProgram
{
    std::string programText;
    ParserChannelMap channels;
    ShaderKeywordSet keywords;
    std::vector<ParserValueParam> values;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserTextureParam> textures;
    std::vector<ParserBufferParam> buffers;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;

    ParserSubProgram();
    void SetKeywords(const std::vector<std::string>& names);
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int bindPoint);
    void AddValueParam(int type, int index, int count, const std::string& name);
    void AddMatrixParam(int type, int index, const std::string& name, int rows);
    void AddTextureParam(int index, const std::string& name, int dimension, int sampler);
};
typedef std::vector<std::unique_ptr<ParserSubProgram>> ParserSubProgramList;

// Stage index of a pass's program slots: 1 vertex .. 5 domain; slot 0 stays empty.
enum ParserProgramKind { kProgramVertex = 1, kProgramFragment, kProgramGeometry, kProgramHull, kProgramDomain,
                         kProgramKindCount };

// Default combiners: texture alone for colour, texture alpha alone for alpha.
constexpr uint32_t kDefaultColorCombiner = 0x1010000;
constexpr uint32_t kDefaultAlphaCombiner = 0x1050004;

struct ParserTexEnv
{
    int32_t textureName = -1;
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    VectorValue constantColor;
    bool constantColorSet = false;
    bool matrixSet = false;
};

enum ParserPassKind { kParserPassNormal, kParserPassUse, kParserPassGrab };

struct ParserBasePass
{
    explicit ParserBasePass(ParserPassKind passKind) : kind(passKind) {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;
    virtual ~ParserBasePass() = default;
    ParserPassKind kind;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kParserPassNormal) {}
    std::string name;
    ParserRenderState renderState;
    ParserTagMap tags;
    int32_t lod = 0;
    std::vector<ParserTexEnv> texEnvs;
    std::array<std::unique_ptr<ParserSubProgramList>, kProgramKindCount> programs;
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
    std::string passName;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    std::string name;
    std::string textureName;
    ParserTagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ParserTagMap tags;
    int32_t lod = 0;
};

struct ParserDependency
{
    std::string name;
    std::string shaderName;
};

struct ParserShader
{
    ParserPropertyList properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<ParserDependency> dependencies;
    bool fallbackOff = false;
};

// Renderer kinds of this system's devices: OpenGL ES 2, OpenGL ES 3, desktop core, Metal.
constexpr int kParserRendererGLES2 = 8;
constexpr int kParserRendererGLES3 = 11;
constexpr int kParserRendererMetal = 16;
constexpr int kParserRendererGLCore = 17;

// True when a sub-program written for `platformText` is not for this renderer. The GL kinds keep
// it when the text holds one of the device's platform words (each ends with a blank, e.g.
// "gles3 "); a null text always stays.
bool SubProgramPlatformExcluded(int rendererKind, const char* platformText,
                                const std::vector<std::string>& platformWords);

void DestroySubProgramList(ParserSubProgramList* list);
void DestroyParserSubShader(ParserSubShader* subShader);
void DestroyParserShader(ParserShader* shader);

} // namespace Tintlore
