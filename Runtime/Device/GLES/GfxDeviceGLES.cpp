/*
 * Implements the graphics device on top of OpenGL and OpenGL ES. Pipeline state arrives as
 * descriptions, interned into shared objects with GL enums already translated; the Apply methods
 * compare them with the current object and send GL the difference, so m_State must mirror what GL
 * holds. Targets go to the active context's m_Framebuffers and are bound later, while matrix loads
 * raise dirty bits that SetRandomWriteAndConstants settles. GPU writes carry serials from which
 * needed memory barriers are collected. Init must succeed before the rendering methods are used,
 * and ForgetCachedState realigns mirror and GL after outside code has drawn.
 */
#include "Runtime/Device/GLES/GfxDeviceGLES.h"

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlesTargetCopies.h"
#include "Runtime/Device/GLES/GlesTextures.h"
#include "Runtime/Device/GLES/GlslProgramGLES.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureSizes.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/MatrixKernels.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
GlesDeviceState* g_CurrentDeviceState = nullptr;

// The advanced operations form one contiguous range of the enum, so its two ends must stay its
// first and last members.
bool IsAdvanced(uint8_t op)
{
    return op >= kBlendOpFirstAdvanced && op <= kBlendOpLastAdvanced;
}

// Returns null for a renderer kind that is not GL and also when Init fails. In the second case the
// half-built device is destroyed here, so the destructor has to cope with a null m_ContextMap.
GfxDevice* CreateGlesBackend(int kind)
{
    if (kind != kGfxRendererOpenGLES20 && kind != kGfxRendererOpenGLES3x && kind != kGfxRendererOpenGLCore)
        return nullptr;
    GfxDeviceGLES* device = OLVEX_NEW(GfxDeviceGLES, kMemGfxDevice)();
    if (!device->Init(GlesLevelForShell()))
    {
        OLVEX_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}
} // namespace

// ---- state objects ----

bool GlesBlendObject::BlendingOff() const
{
    return glSrcColor == GL_ONE && glDstColor == GL_ZERO && glSrcAlpha == GL_ONE && glDstAlpha == GL_ZERO;
}

// Translates each enum once, when the description is first interned, so applying the state later
// needs no table lookups.
GlesBlendObject MakeGlesBlendObject(const BlendDescription& d)
{
    GlesBlendObject o = {};
    std::memcpy(&o.description, &d, 12);
    o.glSrcColor = static_cast<uint16_t>(GlesTranslationTables::BlendFactor(d.srcColor));
    o.glDstColor = static_cast<uint16_t>(GlesTranslationTables::BlendFactor(d.dstColor));
    o.glSrcAlpha = static_cast<uint16_t>(GlesTranslationTables::BlendFactor(d.srcAlpha));
    o.glDstAlpha = static_cast<uint16_t>(GlesTranslationTables::BlendFactor(d.dstAlpha));
    o.glColorEquation = static_cast<uint16_t>(GlesTranslationTables::BlendOperation(d.colorOp));
    o.glAlphaEquation = static_cast<uint16_t>(GlesTranslationTables::BlendOperation(d.alphaOp));
    const bool minMax = d.colorOp == kBlendOpMin || d.colorOp == kBlendOpMax || d.alphaOp == kBlendOpMin ||
                        d.alphaOp == kBlendOpMax;
    // Bit 0 marks a min or max operation and bit 1 an advanced one, in either colour or alpha. Min
    // for colour with a plain alpha operation gives 1; an advanced colour operation gives 2.
    // ApplyBlendStateObject picks the GL equation call by these bits.
    o.mode = static_cast<uint16_t>((minMax ? 1 : 0) | (IsAdvanced(d.colorOp) || IsAdvanced(d.alphaOp) ? 2 : 0));
    return o;
}

GlesDepthObject MakeGlesDepthObject(const DepthDescription& d)
{
    GlesDepthObject o = {};
    o.write = d.write;
    o.func = d.func;
    o.glFunc = static_cast<uint16_t>(GlesTranslationTables::CompareFunction(d.func));
    return o;
}

// Front and back faces are translated separately; the reference value is not part of the object
// and is passed when the state is applied.
GlesStencilObject MakeGlesStencilObject(const StencilDescription& d)
{
    GlesStencilObject o = {};
    o.description = d;
    o.glFrontFunc = static_cast<uint16_t>(GlesTranslationTables::CompareFunction(d.frontFunc));
    o.glFrontPass = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.frontPass));
    o.glFrontFail = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.frontFail));
    o.glFrontZFail = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.frontZFail));
    o.glBackFunc = static_cast<uint16_t>(GlesTranslationTables::CompareFunction(d.backFunc));
    o.glBackPass = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.backPass));
    o.glBackFail = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.backFail));
    o.glBackZFail = static_cast<uint16_t>(GlesTranslationTables::StencilOperation(d.backZFail));
    return o;
}

GlesRasterObject MakeGlesRasterObject(const RasterDescription& d)
{
    GlesRasterObject o = {};
    o.cullMode = d.cullMode;
    o.depthBias = d.depthBias;
    o.slopeScaledDepthBias = d.slopeScaledDepthBias;
    return o;
}

// ---- factory ----

void RegisterGlesDeviceFactory()
{
    SetGfxBackendFactory(&CreateGlesBackend);
    RegisterGlslProgramBuilder();
}

// Maps the platform's context value, or the shell's choice when that is 0, to the level Init
// takes: 2 becomes 1 and 5 becomes 4. Values outside 2 to 5 give level 4.
int GlesLevelForShell()
{
    const int value = PlatformGlesContextValue() != 0 ? PlatformGlesContextValue() : ShellSelectedRenderingApi();
    return value >= 2 && value <= 5 ? value - 1 : 4;
}

// ---- lifetime ----

GfxDeviceGLES::GfxDeviceGLES()
{
    // The name -1 stands for an unknown binding, as opposed to 0, which is GL's name for no
    // texture.
    for (GlesTextureUnitState& unit : m_State.textureUnits)
        unit = GlesTextureUnitState{static_cast<uint32_t>(-1), 4, 0};
    m_State.worldMatrix.MakeIdentity();
    m_State.viewMatrix.MakeIdentity();
    m_State.projectionMatrix.MakeIdentity();
    m_State.worldViewMatrix.MakeIdentity();
}

// Tears down in dependency order: whatever needs a live context goes before DestroyAll, and the
// back-buffer records and the global state pointer go last. Moving a GL deletion below DestroyAll
// would leave it without its context.
GfxDeviceGLES::~GfxDeviceGLES()
{
    ReleaseBaseResources();
    if (m_Skinning != nullptr)
    {
        // Without a context there is nothing to delete the names in.
        m_Skinning->DestroySkinningPrograms(m_ContextMap == nullptr);
        OLVEX_DELETE(m_Skinning, kMemGfxDevice);
        m_Skinning = nullptr;
    }
    for (auto& [layout, declaration] : m_Declarations)
        OLVEX_DELETE(declaration, kMemGfxDevice);
    m_Declarations.clear();
    // A null map means Init never got as far as creating a context, so the buffer manager and
    // uniform buffers have nothing to give back.
    if (m_ContextMap != nullptr)
    {
        ReleaseComputeBuffers();
        BufferManagerGLES::Destroy();
        m_State.uniformBuffers.Clear(m_Api);
    }
    for (auto& [id, record] : m_TextureRecords)
    {
        // An adopted texture belongs to the code that supplied it: its GL name is left alone and
        // only the record kept for it here is freed.
        if (m_AdoptedNames.count(id) == 0)
            m_Api.DeleteTexture(&record->name);
        // The shared map may hold another record under the same id by now, so the entry is erased
        // only while it still points at this one.
        if (NativeTextureFind(id) == record)
            NativeTextureErase(id);
        OLVEX_DELETE(record, kMemGfxDevice);
    }
    m_TextureRecords.clear();
    m_AdoptedNames.clear();
    if (m_ContextMap != nullptr)
    {
        if (GetGraphicsCaps().gles.hasSamplerObjects)
            for (uint32_t& sampler : m_State.builtinSamplers)
                if (sampler != 0)
                    GL_CALL(m_Api, glDeleteSamplers)(1, &sampler);
        // Comes after the deletions above, which still need the contexts.
        m_ContextMap->DestroyAll(m_Api);
        delete m_ContextMap;
    }
    delete m_BackBufferColor;
    delete m_BackBufferDepth;
    GlesReleaseBlitResources();
    // Cleared only when it still points at this device's state, so a device created since then is
    // not unregistered.
    if (g_CurrentDeviceState == &m_State)
        g_CurrentDeviceState = nullptr;
}

// Brings the device up in a fixed order: platform context, context map, GL interface, back-buffer
// records, framebuffers, then the interned default states. Returns false only when the platform
// gives no context; nothing has been allocated here by then.
bool GfxDeviceGLES::Init(int level)
{
    // Without a context every GL call that follows would be invalid.
    if (!GlesPlatformInit(level == 1 ? 2 : 3))
        return false;
    // Level 1 asks the platform for a version 2 context and every other level for version 3, as
    // tested above; the renderer kind follows from the same level.
    g_CurrentDeviceState = &m_State;
    if (level == 1)
        SetRendererKind(kGfxRendererOpenGLES20);
    else if (level >= 2 && level <= 4)
        SetRendererKind(kGfxRendererOpenGLES3x);
    else if (level >= 6 && level <= 13)
        SetRendererKind(kGfxRendererOpenGLCore);
    m_ContextMap = new GlesContextMap(this);
    // Hands the GL interface the address of the dirty bits, so m_State has to live as long as
    // m_Api uses it.
    m_Api.SetTransformDirtyTarget(&m_State.transformDirty);
    m_Api.Init(m_ContextMap, level);
    m_State.api = &m_Api;
    SetCurrentGlesApi(&m_Api);

    uint32_t width = 0, height = 0;
    GetGlesPlatformScreenSize(&width, &height);
    // Runs with 1 and then 0, making the colour record first and the depth record second. Both
    // describe the screen and own no GL object.
    for (int color = 1; color >= 0; --color)
    {
        RenderSurfaceGLES* surface = new RenderSurfaceGLES();
        surface->width = static_cast<int32_t>(width);
        surface->height = static_cast<int32_t>(height);
        surface->samples = surface->volumeDepth = 1;
        surface->dimension = 2;
        surface->colorSurface = static_cast<uint8_t>(color);
        surface->stencil = 1;
        (color ? m_BackBufferColor : m_BackBufferDepth) = surface;
    }
    // Needs the context map and both back-buffer records, and sets m_Framebuffers, which the calls
    // further down use.
    RestoreDeviceDefaults(1);

    const GlesCaps& gles = GetGraphicsCaps().gles;
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", level >= 1 && level <= 4 ? " ES " : " ",
                  gles.glMajorVersion, gles.glMinorVersion);

    // Interned before the ResetDeviceState(true) below, which makes it the current depth state.
    m_State.noDepthState = m_State.depthStates.Intern(DepthDescription{0, kFuncDisabled}, &MakeGlesDepthObject);
    // The state used whenever colour writes are off. On drivers that need it, the blend computes 0
    // * source + 1 * destination, which leaves the target unchanged; elsewhere a write mask of 0
    // does the job.
    BlendDescription noColor = DefaultBlendDescription();
    if (gles.disableColorWritesWithBlend)
    {
        noColor.srcColor = kBlendZero;
        noColor.dstColor = kBlendOne;
        noColor.srcAlpha = kBlendZero;
        noColor.dstAlpha = kBlendOne;
    }
    else
    {
        noColor.writeMask = 0;
    }
    m_State.noColorBlendState = InternBlend(noColor);
    ResetDeviceState(true);
    for (uint32_t& sampler : m_State.builtinSamplers)
        sampler = 0;
    // Barriers start at serial 0 and the running serial at 1. The barrier tests use a strict
    // greater-than, so a resource with write serial 0 asks for no barrier while one with serial 1
    // does.
    std::memset(m_State.lastBarrierSerial, 0, sizeof(m_State.lastBarrierSerial));
    m_State.barrierSerial = 1;
    m_State.pendingBarriers = 0;
    m_State.barrierMask = 0x3C2F;

    // Runs once the default states exist, so that the base class, the framebuffers and GL all
    // start from the same known point.
    ForgetCachedState();
    SetThreadable(true);
    ClearExtraDepthOffset();
    return true;
}

// Equal descriptions give the same object. The Apply methods depend on this when they compare
// pointers instead of contents.
const GlesBlendObject* GfxDeviceGLES::InternBlend(const BlendDescription& d)
{
    return m_State.blendStates.Intern(d, &MakeGlesBlendObject);
}

const GlesRasterObject* GfxDeviceGLES::InternRaster(const RasterDescription& d)
{
    return m_State.rasterStates.Intern(d, &MakeGlesRasterObject);
}

// Sets the mirror back to defaults and, when resetGL is true, GL as well. The Apply methods send
// only differences, so the defaults chosen here have to agree with what m_Api.ResetState leaves in
// GL.
void GfxDeviceGLES::ResetDeviceState(bool resetGL)
{
    for (GlesTextureUnitState& unit : m_State.textureUnits)
        unit = GlesTextureUnitState{static_cast<uint32_t>(-1), 4, 0};
    m_State.boundUnitCount = 0;
    m_State.activeUnit = -1;
    // No non-negative reference equals -1, so the next stencil state applied with one is sent even
    // if its object is already current.
    m_State.stencilRef = -1;
    m_State.negativeScaleWinding = false;
    m_State.srgbWritesRequested = false;
    if (resetGL)
        m_Api.ResetState(m_ContextMap);
    // Still null during the first call from Init, because the state is interned only afterwards; a
    // second reset there fills it in.
    m_State.currentDepthState = m_State.noDepthState;
    m_State.currentBlendState = InternBlend(DefaultBlendDescription());
    m_State.currentStencilState = m_State.stencilStates.Intern(DefaultStencilDescription(), &MakeGlesStencilObject);
    m_State.currentRasterState = InternRaster(DefaultRasterDescription());
    m_State.scissorOn = false;
}

// The two flags cancel each other out: both off or both on gives GL_CW, exactly one on gives
// GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    GL_CALL(m_Api, glFrontFace)(GetInvertedWinding() == m_State.negativeScaleWinding ? GL_CW : GL_CCW);
}

// ---- slots ----

void GfxDeviceGLES::ForgetCachedState()
{
    GfxDevice::ForgetCachedState();
    if (m_Framebuffers != nullptr)
        m_Framebuffers->ForgetAppliedState();
    // 7 sets the world, view and projection bits together, so the next draw sends its matrices
    // afresh.
    m_State.transformDirty = 7;
    ResetDeviceState(true);
    // Comes after the reset, which clears the negative-scale flag this call reads.
    ApplyFrontFace();
}

// Targets are bound lazily at the next draw of our own: outside code (a plug-in callback) draws
// into whatever GL has bound, so the pending targets, viewport and scissor are applied first.
void GfxDeviceGLES::PrepareForOutsideRendering()
{
    if (m_Framebuffers != nullptr)
        m_Framebuffers->ApplyPendingTargets();
}
// Outside code may have changed any GL state, so the whole mirror is discarded instead of being
// compared.
void GfxDeviceGLES::RecoverFromOutsideRendering() { ForgetCachedState(); }
int GfxDeviceGLES::ApiLevel() { return m_Api.Level(); }

void GfxDeviceGLES::ClearTarget(int flags, const float* color, float depth, int stencil)
{
    // The framebuffer call takes stencil before depth, the reverse of this signature. Swapping
    // them would still compile, since int and float convert silently.
    m_Framebuffers->Clear(flags, color, stencil, depth);
}

void GfxDeviceGLES::SetFlipProjectionY(bool) {}

// Advanced blend modes read the destination. Without the coherent variant of the extension,
// overlapping draws need a barrier between them to see each other's results; with it, or without
// advanced blending, nothing is issued.
void GfxDeviceGLES::InsertBlendBarrier()
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    if (gles.hasAdvancedBlend && !gles.hasAdvancedBlendCoherent)
        GL_CALL_T(m_Api, glBlendBarrier, void (*)())();
}

// The object is interned and shared by everyone who asked for the same description, so despite the
// non-const pointer a caller must not change or delete it.
BlendStateObject* GfxDeviceGLES::MakeBlendStateObject(const BlendDescription& d)
{
    return const_cast<GlesBlendObject*>(InternBlend(d));
}

DepthStateObject* GfxDeviceGLES::MakeDepthStateObject(const DepthDescription& d)
{
    return m_State.depthStates.Intern(d, &MakeGlesDepthObject);
}

StencilStateObject* GfxDeviceGLES::MakeStencilStateObject(const StencilDescription& d)
{
    return m_State.stencilStates.Intern(d, &MakeGlesStencilObject);
}

RasterStateObject* GfxDeviceGLES::MakeRasterStateObject(const RasterDescription& d)
{
    return const_cast<GlesRasterObject*>(InternRaster(d));
}

// Chooses the state actually wanted, then sends the parts that differ from the current one. Null
// means keep the current state, though a first colour target without storage still forces the
// write mask to 0.
void GfxDeviceGLES::ApplyBlendStateObject(const BlendStateObject* state)
{
    const GlesBlendObject* object = static_cast<const GlesBlendObject*>(state);
    const RenderSurfaceBase* first = m_Framebuffers->Pending().color[0];
    if (first != nullptr && (first->flags & kSurfaceFlagNoStorage))
    {
        const GlesBlendObject* source = object != nullptr ? object : m_State.currentBlendState;
        if (source->description.writeMask != 0)
        {
            // A copy is interned because the original object is shared and may be in use with
            // targets that do have storage.
            BlendDescription masked = {};
            std::memcpy(&masked, &source->description, 12);
            masked.writeMask = 0;
            source = InternBlend(masked);
        }
        object = source;
    }
    else if (object != nullptr && object->description.writeMask == 0)
    {
        object = m_State.noColorBlendState;
    }
    if (object == nullptr || object == m_State.currentBlendState)
        return;
    // Kept because the current pointer is overwritten on the next line, while the checks below
    // still need the old values.
    const GlesBlendObject* previous = m_State.currentBlendState;
    m_State.currentBlendState = object;
    const uint32_t mask = object->description.writeMask;
    // The mask holds red in bit 3, green in bit 2, blue in bit 1 and alpha in bit 0: a mask of 9
    // writes red and alpha.
    if (previous == nullptr || mask != previous->description.writeMask)
        GL_CALL(m_Api, glColorMask)((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    const bool wasOff = previous == nullptr || previous->BlendingOff();
    if (object->BlendingOff())
    {
        // Factors and equation are left as they are in GL while blending is off, which is why
        // switching it on again sends both without comparing.
        if (!wasOff)
            m_Api.Disable(kGlesCapBlend);
        return;
    }
    bool setEquation = false;
    if (wasOff)
    {
        m_Api.Enable(kGlesCapBlend);
        GL_CALL(m_Api, glBlendFuncSeparate)(object->glSrcColor, object->glDstColor, object->glSrcAlpha,
                                            object->glDstAlpha);
        setEquation = true;
    }
    else
    {
        if (object->glSrcColor != previous->glSrcColor || object->glDstColor != previous->glDstColor ||
            object->glSrcAlpha != previous->glSrcAlpha || object->glDstAlpha != previous->glDstAlpha)
            GL_CALL(m_Api, glBlendFuncSeparate)(object->glSrcColor, object->glDstColor, object->glSrcAlpha,
                                                object->glDstAlpha);
        // Blending was already on, so GL holds the previous object's equations and they can be
        // compared.
        setEquation = object->glColorEquation != previous->glColorEquation ||
                      object->glAlphaEquation != previous->glAlphaEquation;
    }
    if (!setEquation)
        return;
    const GlesCaps& gles = GetGraphicsCaps().gles;
    // Advanced equations are accepted by glBlendEquation but not by glBlendEquationSeparate, so
    // they take their own call. Where advanced or min/max support is missing, no call is made, as
    // the enum would be rejected.
    if (object->mode & 2)
    {
        if (gles.hasAdvancedBlend)
            GL_CALL(m_Api, glBlendEquation)(object->glColorEquation);
    }
    else if ((object->mode & 1) && !gles.hasBlendMinMax)
    {
    }
    else
    {
        GL_CALL(m_Api, glBlendEquationSeparate)(object->glColorEquation, object->glAlphaEquation);
    }
}

void GfxDeviceGLES::ApplyRasterStateObject(const RasterStateObject* state)
{
    const GlesRasterObject* object = state != nullptr ? static_cast<const GlesRasterObject*>(state)
                                                      : m_State.currentRasterState;
    if (object == nullptr)
        return;
    if (ExtraDepthBias() != 0.0f || ExtraSlopeScaledDepthBias() != 0.0f)
    {
        // The sum is cut towards zero: a bias of 2 with an extra 0.7 gives 2, and -1 with an extra
        // -0.5 gives -1.
        RasterDescription d{object->cullMode,
                            static_cast<int32_t>(std::trunc(static_cast<float>(object->depthBias) + ExtraDepthBias())),
                            object->slopeScaledDepthBias + ExtraSlopeScaledDepthBias(), 0};
        object = InternRaster(d);
    }
    if (GetCullOverride() != -1)
        object = InternRaster(RasterDescription{GetCullOverride(), object->depthBias, object->slopeScaledDepthBias, 0});
    const GlesRasterObject* previous = m_State.currentRasterState;
    if (object == previous)
        return;
    m_State.currentRasterState = object;
    if (previous == nullptr || object->cullMode != previous->cullMode)
        m_Api.SetCullMode(object->cullMode);
    if (previous == nullptr || object->slopeScaledDepthBias != previous->slopeScaledDepthBias ||
        static_cast<float>(object->depthBias) != static_cast<float>(previous->depthBias))
    {
        // GL takes the slope factor first and the constant units second. When both are zero the
        // offset has no effect, so the capability is switched off.
        GL_CALL(m_Api, glPolygonOffset)(object->slopeScaledDepthBias, static_cast<float>(object->depthBias));
        if (object->slopeScaledDepthBias == 0.0f && object->depthBias == 0)
            m_Api.Disable(kGlesCapPolygonOffsetFill);
        else
            m_Api.Enable(kGlesCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::ApplyDepthStateObject(const DepthStateObject* state)
{
    const GlesDepthObject* object = static_cast<const GlesDepthObject*>(state);
    // A depth target without storage has nothing to test against or write to, so the disabled
    // state replaces whatever was asked for.
    if (m_Framebuffers->Pending().depth != nullptr && (m_Framebuffers->Pending().depth->flags & kSurfaceFlagNoStorage))
        object = m_State.noDepthState;
    const GlesDepthObject* previous = m_State.currentDepthState;
    if (object == nullptr || object == previous)
        return;
    m_State.currentDepthState = object;
    if (previous == nullptr || object->func != previous->func)
    {
        if (object->func == kFuncDisabled)
            m_Api.Disable(kGlesCapDepthTest);
        else
        {
            // The disabled state's translated function says nothing of what GL holds (a reset
            // leaves GL_NEVER there): leaving it always sends the function.
            const bool wasDisabled = previous == nullptr || previous->func == kFuncDisabled;
            if (wasDisabled)
                m_Api.Enable(kGlesCapDepthTest);
            if (wasDisabled || object->glFunc != previous->glFunc)
                GL_CALL(m_Api, glDepthFunc)(object->glFunc);
        }
    }
    // The write flag is compared on its own, since two states can share a function and differ only
    // in writing.
    if (previous == nullptr || object->write != previous->write)
        GL_CALL(m_Api, glDepthMask)(object->write != 0);
}

void GfxDeviceGLES::ApplyStencilStateObject(const StencilStateObject* state, int reference)
{
    const GlesStencilObject* object = static_cast<const GlesStencilObject*>(state);
    // The same object with another reference is still a change, because GL takes the reference
    // together with the function.
    if (object == nullptr || (object == m_State.currentStencilState && reference == m_State.stencilRef))
        return;
    m_State.currentStencilState = object;
    m_Api.ApplyStencil(object, reference);
    m_State.stencilRef = reference;
}

void GfxDeviceGLES::EnableSrgbWrites(bool on)
{
    // Writing sRGB needs the capability the survey leaves clear, so nothing reaches GL.
    m_State.srgbWritesRequested = on;
}

bool GfxDeviceGLES::SrgbWritesEnabled() { return false; }

void GfxDeviceGLES::SetInvertedWinding(bool on)
{
    if (on == GetInvertedWinding())
        return;
    SetInvertedWindingValue(on);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetCullOverride(int mode)
{
    if (mode == GetCullOverride())
        return;
    SetCullOverrideValue(mode);
    const GlesRasterObject* current = m_State.currentRasterState;
    // With no current state to compare against, the call below sends cull mode and polygon offset
    // again rather than returning early.
    m_State.currentRasterState = nullptr;
    ApplyRasterStateObject(current);
}

void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() { return false; }

void GfxDeviceGLES::LoadObjectMatrix(const Matrix4x4f& m)
{
    m_State.worldMatrix = m;
    // Bit 1 marks the world matrix, 2 the view and 4 the projection.
    m_State.transformDirty |= 1;
}

void GfxDeviceGLES::LoadCameraMatrix(const Matrix4x4f& m)
{
    // Sets the world bit too, because loading a camera also resets the world matrix to identity.
    // An object's matrix therefore has to be loaded after the camera's.
    m_State.transformDirty |= 3;
    m_State.viewMatrix = m;
    BuiltinParamValues& values = GetBuiltinParamValues();
    values.Matrix(kBuiltinMatrixView) = m;
    // Projection times view, using the projection stored by the latest LoadProjMatrix; a
    // projection meant for this camera has to be loaded first.
    MultiplyMatrices4x4(&values.Matrix(kBuiltinMatrixProjection), &m, &values.Matrix(kBuiltinMatrixViewProjection));
    m_State.worldMatrix.MakeIdentity();
}

void GfxDeviceGLES::LoadProjMatrix(const Matrix4x4f& m)
{
    m_State.projectionMatrix = m;
    GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection) = m;
    m_State.transformDirty |= 4;
}

const Matrix4x4f& GfxDeviceGLES::FetchObjectCameraMatrix()
{
    if (m_State.transformDirty & 3)
    {
        // View times world: a point is taken to world space first and then to camera space.
        MultiplyMatrices4x4(&m_State.viewMatrix, &m_State.worldMatrix, &m_State.worldViewMatrix);
        m_State.transformDirty &= ~3u;
    }
    return m_State.worldViewMatrix;
}

const Matrix4x4f& GfxDeviceGLES::FetchObjectMatrix() { return m_State.worldMatrix; }
const Matrix4x4f& GfxDeviceGLES::FetchCameraMatrix() { return m_State.viewMatrix; }
const Matrix4x4f& GfxDeviceGLES::FetchProjMatrix() { return m_State.projectionMatrix; }
// The same matrix FetchProjMatrix returns: this device keeps no separate form of the projection
// for GL.
const Matrix4x4f& GfxDeviceGLES::FetchApiProjMatrix() { return m_State.projectionMatrix; }

void GfxDeviceGLES::SetNegativeScaleWinding(bool on)
{
    if (on == m_State.negativeScaleWinding)
        return;
    m_State.negativeScaleWinding = on;
    ApplyFrontFace();
}

void GfxDeviceGLES::ApplyViewportRect(const GfxRect& r)
{
    // Kept here for ReadViewportRect, while m_Framebuffers gets the rectangle to apply with its
    // targets.
    m_State.viewportRect = r;
    m_Framebuffers->SetViewport(r);
}

GfxRect GfxDeviceGLES::ReadViewportRect() { return m_State.viewportRect; }

void GfxDeviceGLES::ApplyScissorRect(const GfxRect& r)
{
    // The capability is switched once, and later rectangles only replace the values.
    if (!m_State.scissorOn)
    {
        m_Api.Enable(kGlesCapScissorTest);
        m_State.scissorOn = true;
    }
    m_State.scissorRect = r;
    m_Framebuffers->SetScissor(r);
}

void GfxDeviceGLES::DisableScissorRect()
{
    if (!m_State.scissorOn)
        return;
    m_Api.Disable(kGlesCapScissorTest);
    m_State.scissorOn = false;
}

bool GfxDeviceGLES::IsScissorRectOn() { return m_State.scissorOn; }
GfxRect GfxDeviceGLES::ReadScissorRect() { return m_State.scissorRect; }

// Finds the record of a texture. Without create the result may be null and nothing is changed;
// with create, a missing record is made and a record without a GL name gets one. A record that
// already has a name keeps the dimension it was named with, whatever is passed in.
GlesTextureRecord* GfxDeviceGLES::TextureRecord(TextureID id, int dimension, bool create)
{
    // Objects adopted from outside share the map, so the device looks up only its own records.
    std::unordered_map<TextureID, GlesTextureRecord*>::iterator found = m_TextureRecords.find(id);
    GlesTextureRecord* record = found != m_TextureRecords.end() ? found->second : nullptr;
    if (record == nullptr && create)
    {
        record = OLVEX_NEW(GlesTextureRecord, kMemGfxDevice)(GlesTextureRecord{0, 0, 2});
        // Entered in the shared map as well as the device's own, which is why the destructor has
        // to visit both.
        NativeTextureSet(id, record);
        m_TextureRecords[id] = record;
    }
    if (record != nullptr && create && record->name == 0)
    {
        record->name = m_Api.GenTexture(dimension);
        record->dimension = dimension;
    }
    return record;
}

void GfxDeviceGLES::BindTextureUnit(int stage, int count, const TextureBindingRecord* records)
{
    for (int i = 0; i < count; ++i)
    {
        const GlesTextureRecord* record = TextureRecord(records[i].textureId, 2, false);
        const uint32_t name = record != nullptr ? record->name : 0;
        const int dimension = record != nullptr ? record->dimension : 2;
        // Compares the serial of the last GPU write with that of the last barrier of this kind: a
        // write at 5 after a barrier at 4 needs a new one, a write at 4 does not. The need is only
        // noted here; IssuePendingBarriers acts on it.
        if (record != nullptr && record->randomWriteSerial > m_State.lastBarrierSerial[3])
            m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(3);
        const int unit = records[i].unit;
        if (unit < 0 || unit >= GlesApi::kMaxTextureUnits)
            continue;
        m_Api.BindTextureOnUnit(unit, name, dimension);
        m_State.textureUnits[unit] = GlesTextureUnitState{name, 4, dimension};
        // A high-water mark: binding unit 5 raises it to 6, and binding unit 2 afterwards leaves
        // it at 6.
        if (unit + 1 > m_State.boundUnitCount)
            m_State.boundUnitCount = unit + 1;
    }
}

void GfxDeviceGLES::ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias,
                                         bool hasMips, int colorSpace)
{
    // Creates the texture if needed, so settings can arrive before any pixels do.
    GlesTextureRecord* record = TextureRecord(id, dimension, true);
    m_Api.BindTextureOnUnit(0, record->name, record->dimension);
    // Unit 0 is borrowed for the binding, and the mirror records it so that it still tells what GL
    // has there.
    m_State.textureUnits[0] = GlesTextureUnitState{record->name, 4, record->dimension};
    // Filter 2 is used only with mips; a texture without them is set up with filter 1 instead.
    m_Api.ApplySamplerParams(dimension, !hasMips && filter == 2 ? 1 : filter, wrap, aniso, hasMips, mipBias);
}

void GfxDeviceGLES::ApplyShaderParameterBlock(const ShaderPropertyBlock* block)
{
    // The block names values of the program the last shader apply made current, found in the
    // parameters it was applied with.
    GlslGpuProgramGLES* program = CurrentGlslProgram();
    if (block == nullptr || program == nullptr || program != m_State.appliedProgram ||
        m_State.appliedParameters == nullptr)
        return;
    program->ApplyParameterBlock(*m_State.appliedParameters, *block);
}

// A GLSL program is one program for the vertex and the fragment stage.
bool GfxDeviceGLES::IsProgramStageBound(int stage) { return m_State.appliedProgram != nullptr && (stage == 1 || stage == 2); }

void GfxDeviceGLES::DropGpuProgram(GpuProgram* program)
{
    // Forgets the program before the base class disposes of it, so later parameter blocks and
    // stage queries do not meet a dangling pointer.
    if (program != nullptr && program == m_State.appliedProgram)
    {
        m_State.appliedProgram = nullptr;
        m_State.appliedParameters = nullptr;
    }
    GfxDevice::DropGpuProgram(program);
}

void GfxDeviceGLES::ReleaseProgramParameters(GpuProgramParameters* parameters)
{
    // The applied parameters are borrowed, so the pointer is dropped before the object it refers
    // to is deleted.
    if (m_State.appliedParameters == parameters)
        m_State.appliedParameters = nullptr;
    delete parameters;
}

// Only records the wanted targets; GL sees them when ApplyPendingTargets runs.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Starts from zero and copies just the used slots, so leftovers beyond colorCount do not make
    // two equal setups look different. A count of 9 is cut to 8 and a negative one to 0.
    RenderTargetSetup wanted = {};
    wanted.colorCount = std::clamp(setup.colorCount, 0, 8);
    for (int i = 0; i < wanted.colorCount; ++i)
        wanted.color[i] = setup.color[i];
    wanted.depth = setup.depth;
    wanted.mipLevel = setup.mipLevel;
    wanted.cubeFace = setup.cubeFace;
    if (std::memcmp(&wanted, &m_Framebuffers->Pending(), sizeof(wanted)) == 0)
        return;
    ++RealGfxDevice().GetFrameStats().renderTargetChanges;
    m_Framebuffers->SetPendingSetup(wanted);
}

// Makes a surface backed by a texture when it has an id, or by a renderbuffer when the id is 0.
// The sample count is clamped: a request for 8 with a limit of 4 gives 4, and 0 gives 1. The inner
// max keeps the upper bound at 1 or more, since std::clamp requires low not to exceed high.
RenderSurfaceBase* GfxDeviceGLES::MakeColorSurface(TextureID id, int width, int height, int samples,
                                                   int volumeDepth, int dimension, int format, uint32_t flags)
{
    RenderSurfaceGLES* surface = new RenderSurfaceGLES();
    *static_cast<RenderSurfaceBase*>(surface) = RenderSurfaceBase{
        id, width, height, std::clamp(samples, 1, std::max(GetGraphicsCaps().gles.maxSamples, 1)), volumeDepth,
        dimension, format, flags, 1, 0, 0};
    // Such a surface is a description only and owns no GL object; the blend code checks the same
    // flag to mask writes.
    if (flags & kSurfaceFlagNoStorage)
        return surface;
    surface->glFormat = (flags & kSurfaceFlagSRGB) ? GetGraphicsCaps().gles.srgbAlphaInternalFormat
                                                   : m_Api.Translation().RenderTextureFormat(format);
    if (id != 0)
    {
        AllocateSurfaceTexture(*surface, (flags & kSurfaceFlagMips) != 0);
        // Remembers the engine's format under the texture id, as the GL format alone is what the
        // texture itself keeps.
        m_TargetFormats[id] = format;
    }
    else
        surface->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, surface->glFormat, width, height);
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension,
                                                   int depthFormat, uint32_t flags)
{
    RenderSurfaceGLES* surface = new RenderSurfaceGLES();
    *static_cast<RenderSurfaceBase*>(surface) = RenderSurfaceBase{
        id, width, height, std::clamp(samples, 1, std::max(GetGraphicsCaps().gles.maxSamples, 1)), 1, dimension,
        depthFormat, flags, 0, 0, 0};
    // Formats 1 and 2 are the ones that get storage, and only 2 carries stencil. For other values
    // the surface comes back without a GL object.
    if ((flags & kSurfaceFlagNoStorage) || depthFormat <= 0 || depthFormat > 2)
        return surface;
    surface->glFormat = m_Api.Translation().DepthFormat(depthFormat);
    surface->stencil = depthFormat == 2;
    if (id != 0)
    {
        // Leaves the new texture bound on unit 0, and the comparison parameters below act on that
        // binding.
        AllocateSurfaceTexture(*surface, false);
        // A shadow map samples as a depth comparison.
        if ((flags & kSurfaceFlagShadowMap) &&
            (surface->samples < 2 || GetGraphicsCaps().gles.hasMultisampleTextures))
        {
            GL_CALL(m_Api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            GL_CALL(m_Api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else
        surface->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, surface->glFormat, width, height);
    return surface;
}

void GfxDeviceGLES::AllocateSurfaceTexture(RenderSurfaceGLES& surface, bool mips)
{
    // Makes sure the texture has a GL name before it is bound and given storage.
    GlesTextureRecord* record = TextureRecord(surface.textureId, surface.dimension, true);
    const GLenum target = m_Api.Translation().TextureTarget(surface.dimension);
    m_Api.BindTextureOnUnit(0, record->name, surface.dimension);
    // Depth counts only for dimension 3 and is at least 1, so a volume with depth 0 still gets one
    // slice.
    const int depth = surface.dimension == 3 ? std::max(surface.volumeDepth, 1) : 1;
    const int levels = mips ? CalcMipCount(surface.width, surface.height, depth) : 1;
    if (surface.dimension == 3)
        GL_CALL(m_Api, glTexStorage3D)(target, levels, surface.glFormat, surface.width, surface.height, depth);
    else
        GL_CALL(m_Api, glTexStorage2D)(target, levels, surface.glFormat, surface.width, surface.height);
    // The parameter is an index, not a count: 9 levels give a maximum level of 8.
    if (GetGraphicsCaps().gles.hasMipMaxLevel)
        GL_CALL(m_Api, glTexParameteri)(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Without mips a filter that reads only the base level is chosen.
    GL_CALL(m_Api, glTexParameteri)(target, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

void GfxDeviceGLES::DropRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        m_Framebuffers->ReleaseSurface(surface, true);
}

void GfxDeviceGLES::MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    // Checked only when both surfaces exist, so a null one falls through to the second warning.
    if (source != nullptr && destination != nullptr && (!source->colorSurface || !destination->colorSurface))
    {
        OLVEX_WARNING("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // The destination must be a texture and the source a renderbuffer, that is, a surface made
    // without a texture id. Other combinations are reported and left alone.
    const GlesTextureRecord* record =
        destination != nullptr && destination->textureId != 0 ? TextureRecord(destination->textureId, 2, false)
                                                               : nullptr;
    if (record == nullptr || record->name == 0 || source == nullptr ||
        static_cast<RenderSurfaceGLES*>(source)->renderbuffer == 0)
    {
        OLVEX_WARNING("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Shader writes to the destination have to land before the resolve writes over them.
    WaitForGpuWrites(record->randomWriteSerial, 9);
    m_Framebuffers->ApplyPendingTargets();
    ResolveSurfaceGLES(*this, destination, source);
}

void GfxDeviceGLES::MergeMsaaDepth(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    if (depth == nullptr)
        return;
    // The first parameter is unused: the resolve works on the one depth surface, whose texture is
    // waited for when it has one.
    if (const GlesTextureRecord* record = depth->textureId != 0 ? TextureRecord(depth->textureId, 2, false) : nullptr)
        WaitForGpuWrites(record->randomWriteSerial, 9);
    m_Framebuffers->ApplyPendingTargets();
    ResolveDepthGLES(*this, depth);
}

void GfxDeviceGLES::DropSurfaceContents(RenderSurfaceBase* surface) { m_Framebuffers->MarkContentsUnneeded(surface); }

RenderSurfaceBase* GfxDeviceGLES::ActiveColorSurface(int index)
{
    // Indices outside 0 to 7 give null instead of reading past the eight colour slots.
    return index >= 0 && index < 8 ? m_Framebuffers->Pending().color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::BackBufferDepthTarget() { return m_Framebuffers->Pending().depth; }
int GfxDeviceGLES::GetActiveTargetCount() { return m_Framebuffers->Pending().colorCount; }

// A holder is a plain record without GL storage, to be filled by CopySurfaceHolder and deleted by
// FreeSurfaceHolder.
RenderSurfaceBase* GfxDeviceGLES::MakeSurfaceHolder(bool color)
{
    RenderSurfaceGLES* holder = new RenderSurfaceGLES();
    holder->colorSurface = color;
    return holder;
}

void GfxDeviceGLES::CopySurfaceHolder(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copies the whole record, renderbuffer name included, so afterwards both records refer to the
    // same GL object.
    if (destination != nullptr && source != nullptr)
        *static_cast<RenderSurfaceGLES*>(destination) = *static_cast<const RenderSurfaceGLES*>(source);
}

void GfxDeviceGLES::FreeSurfaceHolder(RenderSurfaceBase* holder) { delete static_cast<RenderSurfaceGLES*>(holder); }
void GfxDeviceGLES::MarkSurface(RenderSurfaceBase*, int, int) {}

// Used by the whole-texture uploads; makes the record and its GL name when they are missing.
GlesTextureRecord* GfxDeviceGLES::RecordForUpload(TextureID id, int dimension)
{
    GlesTextureRecord* record = TextureRecord(id, dimension, true);
    // Writing over what the GPU wrote waits for those writes to land.
    if (record->randomWriteSerial > m_State.lastBarrierSerial[7])
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(7);
    return record;
}

void GfxDeviceGLES::UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width,
                                          int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    // Runs even when data is null, so the texture has a GL name although no pixels were given.
    RecordForUpload(id, dimension);
    if (data != nullptr)
        UploadTextureLevelsGLES(*this, id, dimension, format, data, size, size, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y,
                                          int width, int height, int format, int colorSpace)
{
    UploadTextureRegionGLES(*this, id, format, data, size, mip, x, y, width, height, colorSpace);
}

void GfxDeviceGLES::UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge,
                                       int format, int mipCount, uint32_t, int colorSpace)
{
    RecordForUpload(id, 4);
    // Dimension 4 is the cube map. The faces lie one after another in data, so the size of one
    // face is passed beside the total.
    if (data != nullptr)
        UploadTextureLevelsGLES(*this, id, 4, format, data, size, faceBytes, edge, edge, 1, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height,
                                          int depth, int format, int mipCount, uint32_t)
{
    RecordForUpload(id, 3);
    if (data != nullptr)
        UploadTextureLevelsGLES(*this, id, 3, format, data, size, size, width, height, depth, mipCount, 0);
}

bool GfxDeviceGLES::CanShowFrame() { return true; }

void GfxDeviceGLES::BeginFrame()
{
    m_Framebuffers->SelectSetup(0, true);
    SetInsideFrame(true);
}

void GfxDeviceGLES::EndFrame()
{
    // The display's depth and stencil are not needed after the frame: tilers need not store them.
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer)
    {
        // The display's framebuffer has to be selected and really bound first, because the
        // invalidation acts on the bound one.
        m_Framebuffers->SelectSetup(0, false);
        m_Framebuffers->ApplyPendingTargets();
        m_Framebuffers->Invalidate(0, true);
    }
    m_Framebuffers->SelectSetup(0, false);
    // Tells the buffer manager that this frame's buffers are finished with on the CPU side, once
    // the frame's last work has been recorded.
    BufferManagerGLES::Get().AdvanceFrame();
    SetInsideFrame(false);
}

void GfxDeviceGLES::ShowFinishedFrame() { GlesPlatformPresent(); }
bool GfxDeviceGLES::IsDeviceReady() { return GlesPlatformIsReady(); }

void GfxDeviceGLES::WaitForGpuIdle() { GL_CALL(m_Api, glFinish)(); }
void GfxDeviceGLES::TakeContextOnThisThread() { GlesPlatformMakeCurrent(); }
void GfxDeviceGLES::DropContextFromThisThread() { GlesPlatformReleaseCurrent(); }

bool GfxDeviceGLES::ReadPixelsToImage(int x, int y, int width, int height, void* destination)
{
    if (width <= 0 || height <= 0 || destination == nullptr)
        return false;
    // Targets are bound lazily, so without this the read could come from the previous ones.
    m_Framebuffers->ApplyPendingTargets();
    // glReadPixels reads the read framebuffer, so the one now bound for drawing is bound for
    // reading as well.
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    // Four bytes per pixel: a 64 by 32 area needs 8192 bytes at destination, which the caller must
    // provide.
    return ReadPixelsCheckedGLES(m_Api, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

bool GfxDeviceGLES::ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                                        int destinationY)
{
    m_Framebuffers->ApplyPendingTargets();
    return ReadTargetIntoImageGLES(*this, image, x, y, width, height, destinationX, destinationY);
}
void GfxDeviceGLES::GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                          int height)
{
    if (color == nullptr || IsPlaceholderSurface(color) || width <= 0 || height <= 0)
        return;
    m_Framebuffers->ApplyPendingTargets();
    GrabTargetIntoTextureGLES(*this, color, x, y, width, height);
}

// The last step before a draw. It binds the pending targets, sends changed matrices, uploads
// uniform buffers, binds the random-write resources and finally issues the barriers collected on
// the way.
void GfxDeviceGLES::SetRandomWriteAndConstants()
{
    m_Framebuffers->ApplyPendingTargets();
    // Copied before the bits are cleared below, because the choice of matrices to send still
    // depends on them.
    const uint32_t dirty = m_State.transformDirty;
    if (dirty & 3)
    {
        MultiplyMatrices4x4(&m_State.viewMatrix, &m_State.worldMatrix, &m_State.worldViewMatrix);
        m_State.transformDirty &= ~3u;
    }
    const GlslGpuProgramGLES* program = CurrentGlslProgram();
    const GpuProgramParameters* parameters = program != nullptr ? program->Parameters() : nullptr;
    if (dirty != 0 && parameters != nullptr)
    {
        // Only matrices whose inputs changed are sent: a new projection touches the MVP alone.
        const auto send = [this, parameters](int slot, const Matrix4x4f& m) {
            // A negative location means the program does not use this matrix.
            const int location = parameters->PerDrawLocation(slot);
            if (location >= 0)
                SetPerDrawMatrix(*parameters, slot, m);
        };
        // Tested before multiplying, so a program without the combined matrix does not pay for the
        // product.
        if (parameters->PerDrawLocation(0) >= 0)
        {
            Matrix4x4f mvp;
            // Projection times world-view, which was brought up to date above.
            MultiplyMatrices4x4(&m_State.projectionMatrix, &m_State.worldViewMatrix, &mvp);
            send(0, mvp);
        }
        const auto inverseOf = [](const Matrix4x4f& m, bool transpose) {
            Matrix4x4f inverse, result;
            // The affine inverse presumes a last row of 0 0 0 1. That suits world and world-view
            // matrices but not a projection, so none may be passed here.
            InvertAffineMatrix4x4(&m, &inverse);
            if (!transpose)
                return inverse;
            TransposeMatrix4x4(&inverse, &result);
            return result;
        };
        if (dirty & 3)
        {
            Matrix4x4f transposed;
            TransposeMatrix4x4(&m_State.worldViewMatrix, &transposed);
            send(1, m_State.worldViewMatrix);
            send(4, transposed);
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scale: stretching x by 2 scales a normal's x by 0.5.
            send(5, inverseOf(m_State.worldViewMatrix, true));
        }
        // World-only matrices do not depend on the view, so they are sent only when the world bit
        // was set.
        if (dirty & 1)
        {
            send(2, m_State.worldMatrix);
            send(3, inverseOf(m_State.worldMatrix, false));
        }
    }
    // Has to follow the matrix writes, since matrices inside constant buffers have so far only
    // reached the shadow copy.
    m_State.uniformBuffers.Commit(m_Api);
    if (GetGraphicsCaps().gles.hasComputeShaders)
        for (int slot = 0; slot <= m_State.randomWriteHighest; ++slot)
        {
            if (m_State.randomWriteTextures[slot] != 0)
            {
                // A texture takes precedence over a buffer in the same slot.
                BindRandomWriteImage(m_State.randomWriteTextures[slot], slot);
                continue;
            }
            // The program's storage block at this binding says where its counter lives.
            const GpuBufferParameter* buffer =
                parameters != nullptr && static_cast<size_t>(slot) < parameters->Buffers().size()
                    ? &parameters->Buffers()[static_cast<size_t>(slot)]
                    : nullptr;
            // Counter values of -1 are passed when the program declares no buffer for this slot.
            BindStorageBuffer(m_State.randomWriteBuffers[slot], slot, buffer != nullptr ? buffer->a : -1,
                              buffer != nullptr ? buffer->b : -1, true, false, true);
        }
    // Comes last, so that needs noted by the bindings above are covered too.
    IssuePendingBarriers();
}

// Sends one matrix either as a plain uniform or into a constant buffer, depending on where the
// program declares it. The location must not be negative; the caller checks that.
void GfxDeviceGLES::SetPerDrawMatrix(const GpuProgramParameters& parameters, int slot, const Matrix4x4f& m)
{
    const int32_t key = parameters.PerDrawBlockKey(slot);
    const int location = parameters.PerDrawLocation(slot);
    // Key 0 means the matrix is a plain uniform and its location is the GL one.
    if (key == 0)
    {
        GL_CALL(m_Api, glUniformMatrix4fv)(location, 1, GL_FALSE, m.m_Data);
        return;
    }
    // Inside a constant buffer: written into its shadow, uploaded by the commit when it changed.
    const std::vector<GpuConstantBlock>& blocks = parameters.ConstantBlocks();
    // The key packs two layout numbers of the block, the second shifted up by 16 bits: 5 and 2
    // give 0x20005. When no block matches, nothing is written.
    for (size_t b = 0; b < blocks.size(); ++b)
        if ((blocks[b].firstInt | (blocks[b].tenthInt << 16)) == key)
        {
            // Inside a block the location is the byte offset to write at, and 64 is the size of
            // sixteen floats.
            const int entry = m_State.uniformBuffers.Find(blocks[b].firstInt, static_cast<int>(b), blocks[b].tenthInt);
            if (entry >= 0)
                m_State.uniformBuffers.Write(entry, location, m.m_Data, 64);
            return;
        }
}

GlesBlitProgram& GfxDeviceGLES::CopyBlitProgram()
{
    // Vertex state lives in each context's vertex array, and a lost context takes its names
    // along: every context keeps its own program.
    GlesBlitProgram& program = m_Framebuffers->CopyBlit();
    program.Create(*this, 0);
    return program;
}

void GfxDeviceGLES::RestoreDeviceDefaults(uint64_t context)
{
    // Comes first, because each context has its own framebuffer state and everything below works
    // on the active one.
    m_Framebuffers = m_ContextMap->SetActiveContext(m_Api, static_cast<uintptr_t>(context))->framebuffers;
    // Resets the mirror alone, without touching GL.
    ResetDeviceState(false);
    // Both back-buffer records must exist by now; they become the default targets of this context
    // and are then published through the two holders.
    m_Framebuffers->InitDefault(m_BackBufferColor, m_BackBufferDepth, 0);
    DefaultColorSurfaceHolder() = m_BackBufferColor;
    DefaultDepthSurfaceHolder() = m_BackBufferDepth;
}

void GfxDeviceGLES::LabelTexture(TextureID id, const char* name)
{
    const GlesTextureRecord* record = TextureRecord(id, 2, false);
    // An unknown texture is ignored, so a label sent before the texture is created has no effect.
    if (record != nullptr && name != nullptr)
        m_Api.SetObjectLabel(8, record->name, 0, name);
}

void GfxDeviceGLES::LabelRenderSurface(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceFlagNoStorage) != 0)
        return;
    // An id of 0 means the surface lives in a renderbuffer, which GL labels under a different
    // object type than a texture.
    if (surface->textureId == 0)
    {
        const uint32_t renderbuffer = static_cast<RenderSurfaceGLES*>(surface)->renderbuffer;
        if (renderbuffer != 0)
            m_Api.SetObjectLabel(9, renderbuffer, 0, name);
    }
    else
        LabelTexture(surface->textureId, name);
}

void GfxDeviceGLES::LabelIndexBuffer(IndexBuffer* buffer, const char* name)
{
    const DataBufferGLES* data = buffer != nullptr ? static_cast<IndexBufferGLES*>(buffer)->Data() : nullptr;
    // A buffer may not have a GL name yet, and name 0 cannot carry a label.
    if (data != nullptr && data->Name() != 0 && name != nullptr)
        m_Api.SetObjectLabel(0, data->Name(), 0, name);
}

void GfxDeviceGLES::LabelVertexBuffer(VertexBuffer* buffer, const char* name)
{
    const DataBufferGLES* data = buffer != nullptr ? static_cast<VertexBufferGLES*>(buffer)->Data() : nullptr;
    if (data != nullptr && data->Name() != 0 && name != nullptr)
        m_Api.SetObjectLabel(0, data->Name(), 0, name);
}

void GfxDeviceGLES::SelectStereoEye(int eye)
{
    m_StereoEye = eye;
    // The left and right back buffers exist only in desktop GL; on ES the chosen eye is merely
    // remembered.
    if (GetGraphicsCaps().gles.isDesktopGL)
    {
        const GLenum buffer = eye != 0 ? 0x403 /* GL_BACK_RIGHT */ : 0x402 /* GL_BACK_LEFT */;
        GL_CALL_T(m_Api, glDrawBuffer, void (*)(GLenum))(buffer);
    }
}

void GfxDeviceGLES::SetBackendCap9(bool enable)
{
    // Line smoothing is a desktop capability, and enabling it on ES would raise a GL error.
    if (!GetGraphicsCaps().gles.isDesktopGL)
        return;
    if (enable)
        m_Api.Enable(kGlesCapLineSmooth);
    else
        m_Api.Disable(kGlesCapLineSmooth);
}

int GfxDeviceGLES::DefaultColorFormat() { return GetGraphicsCaps().gles.defaultRenderTextureFormat; }

int GfxDeviceGLES::DefaultHDRFormat()
{
    // Falls back to the ordinary colour format when the half-float one cannot be rendered to.
    return GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] ? kRTFormatARGBHalf
                                                                             : DefaultColorFormat();
}

void* GfxDeviceGLES::QueryNativeTexture(TextureID id)
{
    const GlesTextureRecord* record = TextureRecord(id, 2, false);
    // The pointer is the GL name widened to pointer size, not an address, so it must not be
    // dereferenced.
    return record != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->name)) : nullptr;
}

// One whole pooled buffer per chunk: the buffer pool keeps them off the GPU's frames in flight.
GlesGpuSkinning& GfxDeviceGLES::Skinning()
{
    // Created on first use and kept until the destructor, so devices that do no GPU skinning never
    // build its programs.
    if (m_Skinning == nullptr)
        m_Skinning = OLVEX_NEW(GlesGpuSkinning, kMemGfxDevice)(m_Api);
    return *m_Skinning;
}

SkinPoseBuffer* GfxDeviceGLES::MakeSkinPoseBuffer()
{
    // Null tells the caller that GPU skinning is not available; WriteSkinPoses and RunGpuSkinning
    // accept that null and do nothing.
    if (!GetGraphicsCaps().gles.hasTransformFeedback)
        return nullptr;
    return OLVEX_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::DropSkinPoseBuffer(SkinPoseBuffer* poses)
{
    // The cast gives the deletion the concrete type that MakeSkinPoseBuffer allocated, so poses
    // must come from there.
    OLVEX_DELETE(static_cast<TransformFeedbackSkinPoseBuffer*>(poses), kMemGfxDevice);
}

void GfxDeviceGLES::WriteSkinPoses(SkinPoseBuffer* poses, const Matrix4x4f* bones, int count)
{
    if (poses != nullptr)
        Skinning().WritePoses(*static_cast<TransformFeedbackSkinPoseBuffer*>(poses), bones, count);
}

bool GfxDeviceGLES::RunGpuSkinning(const VertexStreamSource& source, VertexBuffer* boneData, SkinPoseBuffer* poses,
                                   VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask,
                                   bool flush)
{
    // False reports that no skinning was run.
    if (poses == nullptr)
        return false;
    return Skinning().Run(source, boneData, *static_cast<TransformFeedbackSkinPoseBuffer*>(poses), destination,
                          vertexCount, influences, channelMask, flush);
}

DynamicVBO* GfxDeviceGLES::MakeDynamicVBO() { return OLVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0); }

void GfxDeviceGLES::SetShadersOnWorker(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                                       const uint8_t* const* valueStreams)
{
    // One GLSL program holds every stage: the first stage given applies it.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (programs[stage] != nullptr && parameters[stage] != nullptr)
        {
            programs[stage]->ApplyGpuProgram(*parameters[stage], valueStreams[stage]);
            // Remembered after applying, for later parameter blocks and stage queries. Both
            // pointers are borrowed and are cleared by DropGpuProgram and
            // ReleaseProgramParameters.
            m_State.appliedProgram = programs[stage];
            m_State.appliedParameters = parameters[stage];
            return;
        }
    // Reached when no stage has both a program and parameters; clearing the pointers keeps later
    // parameter blocks from going to an earlier program.
    m_State.appliedProgram = nullptr;
    m_State.appliedParameters = nullptr;
}
