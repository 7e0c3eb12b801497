#pragma once
// GlesApi: the layer every GL call of the backend goes through: the entry-point table loaded by
// name, the translation tables, and the caches of bindings and fixed-function state that skip
// calls which would change nothing. While `cacheValid` is false every cached setter issues its
// call; ResetState brings GL to the engine's default state and rebuilds the caches.
//
// Entry points: each name is resolved by the process image first (dlsym), then by
// eglGetProcAddress, which answers a stub for any name; a test may inject its own resolver.
// Whether a feature is used is decided by the capability survey, never by a null check.
//
// Threads: the thread that holds the GL context (the main thread here). Nothing locks.

#include "Runtime/Device/GLES/GlesEntryPointNames.h"
#include "Runtime/Device/GLES/GlesTranslation.h"
#include "Runtime/Device/GLES/GlesTypes.h"

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>
#include <string>

// Calls the entry point `name` through the table of `api`, typed by the system prototype.
#define GL_CALL(api, name) (reinterpret_cast<decltype(&::name)>((api).entryPoints[kGles_##name]))
// The same for names the system headers declare only as a pointer type.
#define GL_CALL_T(api, name, Type) (reinterpret_cast<Type>((api).entryPoints[kGles_##name]))

typedef void* (*GlesProcResolver)(const char* name);
// The resolver used by GlesEntryPoints::Load; null restores dlsym-then-eglGetProcAddress.
void SetGlesProcResolver(GlesProcResolver resolver);
void* DefaultGlesProcResolver(const char* name);

class GlesContextMap;

struct GlesVertexAttribute
{
    uint64_t pointer;
    int32_t stride;
    int32_t buffer;
    uint8_t formatKey;
    bool operator==(const GlesVertexAttribute&) const = default;
};

struct GlesStencilObject;

class GlesApi
{
public:
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxAttributes = 11;

    GlesApi();
    ~GlesApi();
    GlesApi(const GlesApi&) = delete;
    GlesApi& operator=(const GlesApi&) = delete;

    // Binds the object to the context current on this thread: level into the capability record,
    // entry points, survey, translation tables, render-texture probe.
    void Init(GlesContextMap* contextMap, int level);
    const GlesTranslationTables& Translation() const { return *m_TranslationView; }
    int Level() const { return m_Level; }
    // For an API whose entry points were filled by other means (a fake GL in tests).
    void SetLevel(int level) { m_Level = level; }

    // ---- programs and shaders (a deleted name's slot becomes -1; 0 and -1 are no object) ----
    uint32_t CreateShader(int stage, const char* source);
    bool CheckShader(uint32_t* shader);
    void DeleteShader(uint32_t* shader);
    uint32_t CreateProgram();
    uint32_t CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                           uint32_t fragment);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t* program);
    void UseProgram(uint32_t program, bool hasTessellation);
    void DeleteProgram(uint32_t* program);
    uint32_t CurrentProgram() const { return m_CurrentProgram; }

    // ---- framebuffers (kind 0 draw, 1 read) ----
    uint32_t GetFramebufferBinding(int kind) const { return m_Framebuffers[kind]; }
    bool BindFramebuffer(int kind, uint32_t name);
    bool CheckFramebufferStatus(uint32_t name, bool report);
    void DeleteFramebuffer(uint32_t* name);
    void SetDrawBuffers(int count, const uint32_t* buffers);
    uint32_t CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height);
    void DeleteRenderbuffer(uint32_t* name);
    // Blit kinds: 0 colour, 1 depth, 2 stencil, 3 depth and stencil. A scaled resolve of a
    // multisampled source without the scaled-resolve capability goes through `intermediate`.
    void BlitFramebuffer(uint32_t source, int readBuffer, uint32_t destination, uint32_t intermediate,
                         const GfxRect& sourceRect, const GfxRect& destinationRect, int kind);
    void BlitFramebufferSimple(uint32_t source, int readBuffer, uint32_t destination, int width, int height, int kind);
    // Red, green, blue, alpha, depth, stencil, sample buffers, samples, coverage buffers and samples.
    struct FramebufferBits
    {
        int32_t red, green, blue, alpha, depth, stencil, sampleBuffers, samples, coverageBuffers, coverageSamples;
    };
    FramebufferBits QueryFramebufferBits();

    // ---- draws and clears ----
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, uintptr_t byteOffset, int count, int baseVertex, int instances);
    void Clear(uint32_t glBits, const float* color, float depth, int stencil);

    // ---- labels, strings, extensions ----
    void SetObjectLabel(int kind, uint32_t name, int length, const char* text);
    void GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text);
    const char* GetString(int index);
    int32_t GetInteger(uint32_t name);
    // False for every name while "-no-extensions" is on the command line. On ES 2.0 the name must
    // be a whole blank-separated word of the extension string (any occurrence).
    bool HasExtension(const char* name);
    std::string GetExtensionsString();

    // ---- fixed-function state ----
    void Enable(int cap);
    void Disable(int cap);
    bool IsEnabledCached(int cap) const { return (m_EnabledCaps >> cap) & 1; }
    void SetCullMode(int mode);
    void SetPolygonLineMode(bool on);
    void ApplyStencil(const GlesStencilObject* object, int reference);
    void ResetState(GlesContextMap* contextMap);

    // ---- textures and samplers ----
    void ActivateUnit(int unit);
    void BindTexture(uint32_t name, int dimension);
    void BindTextureOnUnit(int unit, uint32_t name, int dimension);
    uint32_t GenTexture(int dimension);
    void DeleteTexture(uint32_t* name);
    void ApplySamplerParams(int dimension, int filter, int wrap, int anisotropy, bool hasMips, float mipBias);
    uint32_t CreateTexture(int dimension, int levels, int format, bool srgb, int width, int height, int depth,
                           bool generateMips);
    void AllocateTextureStorage(uint32_t name, int dimension, int levels, int format, bool srgb, int width,
                                int height, int depth, bool generateMips);
    void SetTextureSwizzle(uint32_t name, int dimension, int swizzleSet);
    void GenerateMipmap(uint32_t name, int dimension);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(uint32_t* name);
    void BindSampler(int unit, uint32_t name);
    int ActiveUnit() const { return m_ActiveTextureUnit; }
    uint32_t UnitTexture(int unit) const { return m_UnitTextures[unit]; }

    // ---- buffers and vertex attributes ----
    uint32_t BindBuffer(uint32_t name, int kind);
    void BindElementArrayBuffer(uint32_t name);
    void BindUniformBufferBase(int index, uint32_t name);
    void BindTransformFeedbackBufferBase(int index, uint32_t name);
    void BindShaderStorageBufferBase(int index, uint32_t name);
    void BindAtomicCounterBufferBase(int index, uint32_t name);
    void BindDrawIndirectBuffer(uint32_t name);
    uint32_t CreateBuffer(int kind, size_t size, const void* data, uint32_t usage);
    void BufferData(uint32_t name, int kind, size_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t name, int kind, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t name, int kind, size_t offset, size_t size, uint32_t access);
    void UnmapBuffer(uint32_t name, int kind);
    void FlushMappedBufferRange(uint32_t name, int kind, size_t offset, size_t size);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    void SetPatchVertices(int count);
    void DeleteBuffer(uint32_t* name);
    uint32_t GenVertexArray();
    void BindVertexArray(uint32_t name);
    void DeleteVertexArray(uint32_t* name);
    void SetVertexAttribute(int index, uint32_t buffer, int kind, int components, int type, int stride,
                            const void* pointer);
    void DisableVertexAttribute(int index);

    // Marks every cached binding unknown until ResetState runs again.
    void InvalidateCache() { m_CacheValid = false; }
    bool CacheValid() const { return m_CacheValid; }
    void SetTransformDirtyTarget(uint32_t* transformDirty) { m_TransformDirty = transformDirty; }
    // The built-in matrices must be sent again (a program change, a reset).
    void MarkTransformDirty();

    void* entryPoints[kGlesEntryPointCount];

private:
    void BindIndexedBuffer(int kind, uint32_t* cache, int count, int index, uint32_t name);

    GlesTranslationTables* m_Translation = nullptr;
    const GlesTranslationTables* m_TranslationView = nullptr;
    int m_Level = 0;
    uint32_t m_CurrentProgram = 0;
    bool m_ProgramHasTessellation = false;
    uint32_t m_Framebuffers[2] = {};
    uint32_t m_Buffers[kGlesBufferTargetCount] = {};
    uint32_t m_UniformBuffers[64] = {};
    uint32_t m_TransformFeedbackBuffers[4] = {};
    uint32_t m_ShaderStorageBuffers[24] = {};
    uint32_t m_AtomicCounterBuffers[8] = {};
    uint32_t m_CurrentVertexArray = 0;
    GlesVertexAttribute m_Attributes[kMaxAttributes] = {};
    uint32_t m_EnabledAttributes = 0;
    int m_CullMode = -1;
    int m_PatchVertices = -1;
    const GlesStencilObject* m_LastStencil = nullptr;
    int m_LastStencilReference = -1;
    uint64_t m_EnabledCaps = 0;
    bool m_Wireframe = false;
    int m_ActiveTextureUnit = -1;
    uint32_t m_UnitTextures[kMaxTextureUnits] = {};
    int32_t m_UnitDimensions[kMaxTextureUnits] = {};
    uint32_t m_UnitSamplers[kMaxTextureUnits] = {};
    void* m_Context = nullptr;
    bool m_CacheValid = false;
    uint32_t* m_TransformDirty = nullptr;
    std::string m_ExtensionsCache;
};

// The API of the device that is running, published by its Init.
GlesApi* CurrentGlesApi();
void SetCurrentGlesApi(GlesApi* api);

namespace GlesEntryPoints
{
// Fills the table: the primary names, then the suffixed and extension-gated fallbacks.
void Load(GlesApi& api, int level);
}

// Fills the capability record from the driver (needs the entry points), and the render-texture
// formats (needs the translation tables).
void SurveyGlesCaps(GlesApi& api, GraphicsCaps& caps, int level);
void ProbeRenderTextureFormats(GlesApi& api, GraphicsCaps& caps);
bool ProbeRenderTextureFormat(GlesApi& api, int format);
