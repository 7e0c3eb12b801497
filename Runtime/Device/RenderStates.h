#pragma once
// Render-state descriptions: the four plain records a caller fills completely (zero bytes
// included) and hands to the device once to get an interned state object, which it then binds
// by pointer. Equality is byte-wise over the compared bytes: the first 12 of a blend or raster
// description, all 12 of a stencil description and both bytes of a depth description.
//
// Value codes (blend factor / blend operation / compare function / stencil operation) are the
// engine's; the backends translate them.

#include <cstdint>
#include <cstring>
#include <map>

enum BlendFactor : uint8_t
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor, kBlendSrcAlpha,
    kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha,
};

enum BlendOp : uint8_t
{
    kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax,
    // 5-20: logical operations, no OpenGL ES form. 21-35: advanced equations.
    kBlendOpFirstAdvanced = 21, kBlendOpLastAdvanced = 35,
};

enum CompareFunction : uint8_t
{
    kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual, kFuncGreater, kFuncNotEqual, kFuncGEqual,
    kFuncAlways,
};

enum StencilOp : uint8_t
{
    kStencilKeep = 0, kStencilZero, kStencilReplace, kStencilIncrSat, kStencilDecrSat, kStencilInvert,
    kStencilIncrWrap, kStencilDecrWrap,
};

enum CullMode : int32_t
{
    kCullOff = 0, kCullFront = 1, kCullBack = 2,
};

struct BlendDescription
{
    uint32_t writeMask;          // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t srcColor, dstColor, srcAlpha, dstAlpha;
    uint8_t colorOp, alphaOp;
    uint8_t alphaToCoverage;
    uint8_t zero[5];
};
static_assert(sizeof(BlendDescription) == 16);

struct DepthDescription
{
    uint8_t write;
    uint8_t func;
};
static_assert(sizeof(DepthDescription) == 2);

struct StencilDescription
{
    uint8_t enabled, readMask, writeMask, zero;
    uint8_t frontFunc, frontPass, frontFail, frontZFail;
    uint8_t backFunc, backPass, backFail, backZFail;
};
static_assert(sizeof(StencilDescription) == 12);

struct RasterDescription
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
    int32_t zero;
};
static_assert(sizeof(RasterDescription) == 16);

// The defaults the shader pass set-up starts from.
BlendDescription DefaultBlendDescription();
DepthDescription DefaultDepthDescription();
StencilDescription DefaultStencilDescription();
RasterDescription DefaultRasterDescription();

// Bytes of a description that take part in interning.
template <typename T> constexpr size_t kComparedStateBytes = sizeof(T);
template <> inline constexpr size_t kComparedStateBytes<BlendDescription> = 12;
template <> inline constexpr size_t kComparedStateBytes<RasterDescription> = 12;

// Opaque bases of the interned objects; backends derive their translated objects from them.
struct BlendStateObject {};
struct DepthStateObject {};
struct StencilStateObject {};
struct RasterStateObject {};

// A set of state objects keyed by the compared bytes of their description. Objects live as long
// as the set and never move, so callers may compare their addresses.
template <typename Description, typename Object>
class StateObjectSet
{
public:
    template <typename Make>
    Object* Intern(const Description& description, Make make)
    {
        Key key;
        std::memcpy(key.bytes, &description, kComparedStateBytes<Description>);
        auto found = m_Objects.find(key);
        if (found != m_Objects.end())
            return &found->second;
        return &m_Objects.emplace(key, make(description)).first->second;
    }
    size_t Size() const { return m_Objects.size(); }

private:
    struct Key
    {
        uint8_t bytes[kComparedStateBytes<Description>];
        bool operator<(const Key& other) const { return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0; }
    };
    std::map<Key, Object> m_Objects;
};
