/*
 * Wraps OpenGL and OpenGL ES calls behind a shadow copy of the context's state, so that binds,
 * enables and program switches that would change nothing are dropped. Init loads the entry points,
 * surveys the capabilities and builds the tables that turn engine indices into GL enums.
 * ResetState then drives GL into a known state, fills the shadow copy and sets m_CacheValid, which
 * most of the skip tests require. The context map keeps one record per context handle and runs
 * ResetState on activation, because the shadow copy describes a single context. Delete methods
 * clear the shadow entries that hold a name, since GL may hand out the same name again.
 */
#include "Runtime/Device/GLES/GlesApi.h"

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GlesContextMap.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Device/GLES/GlesStates.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/CommandLine.h"

#include <cstring>
#include <vector>

namespace
{
// Not an owning pointer: Init sets it to the object being initialised, and the destructor clears
// it only when it still points to the dying object.
GlesApi* g_CurrentApi = nullptr;

// Reads the shared capability record at call time, so the answers follow what the survey in Init
// stored there.
const GlesCaps& Gles()
{
    return GetGraphicsCaps().gles;
}

// Returns string literals, so the result can go straight into a formatter and needs no freeing. A
// status outside the list gives "unknown error".
const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case 0x8CD6: return "INCOMPLETE_ATTACHMENT";
    case 0x8CD7: return "INCOMPLETE_MISSING_ATTACHMENT";
    case 0x8CD9: return "INCOMPLETE_DIMENSIONS";
    case 0x8CDA: return "INCOMPLETE_FORMATS";
    case 0x8CDB: return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC: return "INCOMPLETE_READ_BUFFER";
    case 0x8CDD: return "UNSUPPORTED";
    case 0x8D56: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default: return "unknown error";
    }
}

// A type that is neither a renderbuffer nor a texture is printed as GL_NONE.
const char* AttachmentTypeName(GLint type)
{
    return type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
}
} // namespace

GlesApi* CurrentGlesApi() { return g_CurrentApi; }
void SetCurrentGlesApi(GlesApi* api) { g_CurrentApi = api; }

GlesApi::GlesApi()
{
    // The slots stay zero until Init runs GlesEntryPoints::Load, so no GL method may be used
    // before that.
    std::memset(entryPoints, 0, sizeof(entryPoints));
}

// The identity test matters when a second object has become current: destroying the older one then
// leaves the newer one registered.
GlesApi::~GlesApi()
{
    delete m_Translation;
    if (g_CurrentApi == this)
        g_CurrentApi = nullptr;
}

// The order counts. Entry points come first because the survey is handed this object to work with,
// and the translation tables are built from the surveyed caps. Init doesn't bring GL into a known
// state or turn on the cache; ResetState does that and has to follow before redundant calls can be
// skipped.
void GlesApi::Init(GlesContextMap* contextMap, int level)
{
    m_Context = GlesPlatformCurrentContext();
    SetCurrentGlesApi(this);
    m_Level = level;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.apiLevel = level;
    GlesEntryPoints::Load(*this, level);
    SurveyGlesCaps(*this, caps, level);
    // Releasing the former tables lets Init run again on the same object, for instance with
    // another level, without leaking them.
    delete m_Translation;
    m_Translation = new GlesTranslationTables(caps, level);
    m_TranslationView = m_Translation;
    ProbeRenderTextureFormats(*this, caps);
}

// ---- programs and shaders ----

uint32_t GlesApi::CreateShader(int stage, const char* source)
{
    // Compilation is started but its result isn't looked at; CheckShader does that. The null
    // length array tells GL that the source ends at its zero byte, so the text must be
    // zero-terminated.
    const GLuint shader = GL_CALL(*this, glCreateShader)(GlesTranslationTables::ShaderStage(stage));
    GL_CALL(*this, glShaderSource)(shader, 1, &source, nullptr);
    GL_CALL(*this, glCompileShader)(shader);
    return shader;
}

// On success the handle is left alone. On failure the source and the compiler log are printed, the
// shader is deleted and the caller's handle becomes -1, so it can't be attached by mistake after a
// false result.
bool GlesApi::CheckShader(uint32_t* shader)
{
    GLint status = 0;
    GL_CALL(*this, glGetShaderiv)(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    GL_CALL(*this, glGetShaderiv)(*shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        // The extra zeroed byte keeps the text terminated even if the driver fills all logLength
        // bytes. The source buffer below is sized in the same way.
        std::vector<char> log(static_cast<size_t>(logLength) + 1, 0);
        GL_CALL(*this, glGetShaderInfoLog)(*shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        GL_CALL(*this, glGetShaderiv)(*shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(static_cast<size_t>(sourceLength) + 1, 0);
            GL_CALL(*this, glGetShaderSource)(*shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            GL_CALL(*this, glGetShaderiv)(*shader, GL_SHADER_TYPE, &type);
            const uint32_t stage = GlesTranslationTables::ShaderStageFromGL(static_cast<uint32_t>(type));
            ConsolePrintf("-------- Shader compilation failed\n");
            ConsolePrintLines(source.data(), -1);
            ConsolePrintf("-------- failed compiling:\n");
            // A shader type the tables can't map back gives kGlesInvalidEnum, and the stage name
            // is then left out rather than looked up with a bad index.
            if (stage != kGlesInvalidEnum)
                ConsolePrintf("%s\n", GlesTranslationTables::ShaderStageName(static_cast<int>(stage)));
        }
        ConsolePrintf("-------- GLSL error:\n\n");
        ConsolePrintLines(log.data(), -1);
    }
    else
    {
        OLVEX_ERROR("GLSL compilation failed, no infolog provided");
    }
    DeleteShader(shader);
    return false;
}

// Both 0 and -1 stand for "no object". Writing -1 after the delete makes a second call with the
// same variable harmless. The other Delete methods follow the same convention, apart from
// DeleteVertexArray, which uses 0.
void GlesApi::DeleteShader(uint32_t* shader)
{
    if (*shader == 0 || *shader == static_cast<uint32_t>(-1))
        return;
    GL_CALL(*this, glDeleteShader)(*shader);
    *shader = static_cast<uint32_t>(-1);
}

uint32_t GlesApi::CreateProgram() { return GL_CALL(*this, glCreateProgram)(); }

// Pass 0 for a stage the program doesn't have, as that is the value tested for. The result is
// attached but not linked: LinkProgram and then CheckProgram must follow before UseProgram.
uint32_t GlesApi::CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                uint32_t fragment)
{
    const GLuint program = GL_CALL(*this, glCreateProgram)();
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            GL_CALL(*this, glAttachShader)(program, shader);
    return program;
}

void GlesApi::LinkProgram(uint32_t program) { GL_CALL(*this, glLinkProgram)(program); }

// Works like CheckShader: true leaves the program untouched, false logs the reason, deletes the
// program and sets the caller's handle to -1.
bool GlesApi::CheckProgram(uint32_t* program)
{
    GLint status = 0;
    GL_CALL(*this, glGetProgramiv)(*program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    GL_CALL(*this, glGetProgramiv)(*program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log(static_cast<size_t>(logLength) + 1, 0);
        GL_CALL(*this, glGetProgramInfoLog)(*program, logLength, nullptr, log.data());
        OLVEX_ERROR("-------- GLSL link error: %s\n\n", log.data());
    }
    else
    {
        OLVEX_ERROR("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

// The tessellation flag is kept because the draw methods choose their primitive mode from it. It
// is stored only when the call isn't skipped, so a given program should be passed with the same
// flag each time.
void GlesApi::UseProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && program == m_CurrentProgram)
        return;
    m_CurrentProgram = program;
    m_ProgramHasTessellation = hasTessellation;
    GL_CALL(*this, glUseProgram)(program);
}

void GlesApi::DeleteProgram(uint32_t* program)
{
    if (*program == 0 || *program == static_cast<uint32_t>(-1))
        return;
    // GL keeps a deleted program alive while it is in use, so the current one is released first.
    // Resetting m_CurrentProgram also prevents a later program with the same recycled name from
    // being taken as already active.
    if (*program == m_CurrentProgram)
    {
        m_CurrentProgram = 0;
        m_ProgramHasTessellation = false;
        GL_CALL(*this, glUseProgram)(0);
    }
    GL_CALL(*this, glDeleteProgram)(*program);
    *program = static_cast<uint32_t>(-1);
}

// ---- framebuffers ----

bool GlesApi::BindFramebuffer(int kind, uint32_t name)
{
    // Slot 0 is the draw binding and slot 1 the read binding. This test doesn't look at
    // m_CacheValid, so both slots must hold the true GL bindings, which is why ResetState fills
    // them from queries. The result tells whether a GL call was made.
    if (m_Framebuffers[kind] == name)
        return false;
    const uint32_t target = Translation().FramebufferTarget(kind);
    // Where the kind maps to the combined target, one GL call moves both bindings, so both slots
    // follow. With both at 5, binding 7 as kind 0 makes both 7, and a later request for kind 1
    // with 7 is skipped.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = name;
    else
        m_Framebuffers[kind] = name;
    GL_CALL(*this, glBindFramebuffer)(target, name);
    return true;
}

// Binds the framebuffer to the draw slot for the test and puts the former one back at the end, so
// the caller's draw binding survives. GL_FRAMEBUFFER in the status call refers to the draw
// binding. With report false an incomplete framebuffer gives false without any log.
bool GlesApi::CheckFramebufferStatus(uint32_t name, bool report)
{
    const uint32_t previous = m_Framebuffers[0];
    BindFramebuffer(0, name);
    const GLenum status = GL_CALL(*this, glCheckFramebufferStatus)(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE && report)
    {
        std::string text = FormatToString("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n",
                                          FramebufferStatusName(status));
        // The type is asked first because some GL versions raise an error when the object name of
        // an empty attachment is queried. Attachments whose object stays 0 add no line to the
        // report.
        const auto describe = [&](GLenum attachment, const std::string& label) {
            GLint type = 0, object = 0;
            GL_CALL(*this, glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, attachment,
                                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type != GL_NONE)
                GL_CALL(*this, glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, attachment,
                                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &object);
            if (object != 0)
                text += FormatToString("%s Type:%s Value:%d\n", label.c_str(), AttachmentTypeName(type), object);
        };
        const int colorAttachments = GetGraphicsCaps().maxRenderTargets;
        for (int i = 0; i < colorAttachments; ++i)
            describe(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), FormatToString("GL_COLOR_ATTACHMENT%d", i));
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
        OLVEX_ERROR("%s", text.c_str());
    }
    BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void GlesApi::DeleteFramebuffer(uint32_t* name)
{
    if (*name == 0 || *name == static_cast<uint32_t>(-1))
        return;
    // GL reverts a deleted framebuffer's bindings to 0 on its own, but the cached slots wouldn't
    // notice. Going through BindFramebuffer keeps both in step. With a combined target the first
    // pass already clears both slots, so the second finds nothing to do.
    for (int kind = 1; kind >= 0; --kind)
        if (m_Framebuffers[kind] == *name)
            BindFramebuffer(kind, 0);
    GL_CALL(*this, glDeleteFramebuffers)(1, name);
    *name = static_cast<uint32_t>(-1);
}

void GlesApi::SetDrawBuffers(int count, const uint32_t* buffers)
{
    GL_CALL(*this, glDrawBuffers)(count, buffers);
}

uint32_t GlesApi::CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height)
{
    GLuint name = 0;
    GL_CALL(*this, glGenRenderbuffers)(1, &name);
    GL_CALL(*this, glBindRenderbuffer)(GL_RENDERBUFFER, name);
    // A sample count of 0 or 1, or a context without multisampled framebuffers, gets ordinary
    // storage. The samples actually obtained can therefore be fewer than requested.
    if (samples > 1 && Gles().hasMultisampleFramebuffer)
        GL_CALL(*this, glRenderbufferStorageMultisample)(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        GL_CALL(*this, glRenderbufferStorage)(GL_RENDERBUFFER, internalFormat, width, height);
    // The renderbuffer binding isn't tracked in the cache; this method leaves it at 0 instead of
    // restoring what was bound before.
    GL_CALL(*this, glBindRenderbuffer)(GL_RENDERBUFFER, 0);
    return name;
}

void GlesApi::DeleteRenderbuffer(uint32_t* name)
{
    if (*name == 0 || *name == static_cast<uint32_t>(-1))
        return;
    GL_CALL(*this, glBindRenderbuffer)(GL_RENDERBUFFER, 0);
    GL_CALL(*this, glDeleteRenderbuffers)(1, name);
    *name = static_cast<uint32_t>(-1);
}

// ---- draws and clears ----

void GlesApi::DrawArrays(int topology, int first, int count, int instances)
{
    // With a tessellation program GL accepts only patches, so the requested topology is ignored.
    // The number of vertices per patch then comes from SetPatchVertices.
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GlesTranslationTables::Topology(topology);
    // An instance count of 1 or less uses the plain draw, which also works on contexts without
    // instancing.
    if (instances > 1 && Gles().hasInstancing)
        GL_CALL(*this, glDrawArraysInstanced)(mode, first, count, instances);
    else
        GL_CALL(*this, glDrawArrays)(mode, first, count);
}

// Indices are 16-bit, and byteOffset counts bytes into the bound element array buffer, which GL
// expects disguised as a pointer. Starting at the seventh index, number 6, therefore needs a
// byteOffset of 12.
void GlesApi::DrawElements(int topology, uintptr_t byteOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GlesTranslationTables::Topology(topology);
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances > 1 && Gles().hasInstancing;
    // A base vertex of 0 takes the ordinary calls below, so contexts without the feature can still
    // draw such meshes.
    if (baseVertex != 0 && Gles().hasBaseVertex)
    {
        if (instanced)
            GL_CALL(*this, glDrawElementsInstancedBaseVertex)(mode, count, GL_UNSIGNED_SHORT, indices, instances,
                                                              baseVertex);
        else
            GL_CALL(*this, glDrawElementsBaseVertex)(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced)
        GL_CALL(*this, glDrawElementsInstanced)(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        GL_CALL(*this, glDrawElements)(mode, count, GL_UNSIGNED_SHORT, indices);
}

// Clear values are sent only for the buffers named in glBits, so color may be null when the color
// bit is absent. glClear obeys the write masks and the scissor rectangle: after ResetState, which
// turns depth writes off, a depth clear has no effect until the depth mask is enabled again.
void GlesApi::Clear(uint32_t glBits, const float* color, float depth, int stencil)
{
    if (glBits & GL_COLOR_BUFFER_BIT)
        GL_CALL(*this, glClearColor)(color[0], color[1], color[2], color[3]);
    if (glBits & GL_DEPTH_BUFFER_BIT)
        GL_CALL(*this, glClearDepthf)(depth);
    if (glBits & GL_STENCIL_BUFFER_BIT)
        GL_CALL(*this, glClearStencil)(stencil);
    GL_CALL(*this, glClear)(glBits);
}

// ---- labels, strings, extensions ----

void GlesApi::SetObjectLabel(int kind, uint32_t name, int length, const char* text)
{
    // Without the debug-label extension the entry point may not be there, so labelling quietly
    // does nothing.
    if (!Gles().hasDebugLabel)
        return;
    GL_CALL_T(*this, glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC)(Translation().ObjectLabelKind(kind), name, length,
                                                                text);
}

void GlesApi::GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text)
{
    // On this early return neither length nor text is written, so the caller has to initialise
    // them.
    if (!Gles().hasDebugLabel)
        return;
    GL_CALL_T(*this, glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)(Translation().ObjectLabelKind(kind), name,
                                                                      bufferSize, length, text);
}

const char* GlesApi::GetString(int index)
{
    // Relies on four consecutive GL enums starting at GL_VENDOR: 0 is the vendor, 1 the renderer,
    // 2 the version and 3 the extension string that the level 1 paths below read.
    return reinterpret_cast<const char*>(GL_CALL(*this, glGetString)(GL_VENDOR + static_cast<GLenum>(index)));
}

int32_t GlesApi::GetInteger(uint32_t name)
{
    // GL leaves the output alone when a query fails, so the initial 0 becomes the answer for a
    // name the context doesn't know.
    GLint value = 0;
    GL_CALL(*this, glGetIntegerv)(name, &value);
    return value;
}

// Level 1 searches the single extension string, other levels walk the indexed list through
// glGetStringi. The "no-extensions" argument makes every lookup fail, which steers callers to
// their paths without extensions. Nothing is cached, so each call repeats the search.
bool GlesApi::HasExtension(const char* name)
{
    if (HasCommandLineArgument("no-extensions"))
        return false;
    const size_t length = std::strlen(name);
    if (m_Level == 1)
    {
        const char* all = GetString(3);
        // An empty name would match at every position of the string, so it is rejected up front.
        if (all == nullptr || length == 0)
            return false;
        // Every occurrence counts: the name must be a whole blank-separated word.
        for (const char* at = std::strstr(all, name); at != nullptr; at = std::strstr(at + 1, name))
        {
            // Looking for GL_EXT_foo in "GL_EXT_foo_bar GL_EXT_foo", the first hit is followed by
            // an underscore and fails, while the second ends at the terminator and counts. The at
            // == all test comes first so that at[-1] isn't read before the start of the string.
            const bool startsWord = at == all || at[-1] == ' ';
            const bool endsWord = at[length] == ' ' || at[length] == 0;
            if (startsWord && endsWord)
                return true;
        }
        return false;
    }
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension =
            reinterpret_cast<const char*>(GL_CALL(*this, glGetStringi)(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

std::string GlesApi::GetExtensionsString()
{
    if (m_Level == 1)
    {
        const char* all = GetString(3);
        return all != nullptr ? all : "";
    }
    // The list built here starts with a blank, as in " GL_A GL_B", whereas level 1 returns the
    // driver's string as it is. An entry the driver reports as null adds just its blank.
    std::string all;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension =
            reinterpret_cast<const char*>(GL_CALL(*this, glGetStringi)(GL_EXTENSIONS, static_cast<GLuint>(i)));
        all += ' ';
        all += extension != nullptr ? extension : "";
    }
    return all;
}

// ---- fixed-function state ----

void GlesApi::Enable(int cap)
{
    // The cap is the engine's own index, not a GL enum, and doubles as a bit number in the 64-bit
    // mask. It must stay between 0 and 63.
    const uint64_t bit = uint64_t(1) << cap;
    // While m_CacheValid is false the call goes through whatever the bit says; ResetState depends
    // on that here and in Disable.
    if (m_CacheValid && (m_EnabledCaps & bit))
        return;
    m_EnabledCaps |= bit;
    GL_CALL(*this, glEnable)(GlesTranslationTables::EnableCap(cap));
}

void GlesApi::Disable(int cap)
{
    const uint64_t bit = uint64_t(1) << cap;
    if (m_CacheValid && !(m_EnabledCaps & bit))
        return;
    m_EnabledCaps &= ~bit;
    GL_CALL(*this, glDisable)(GlesTranslationTables::EnableCap(cap));
}

void GlesApi::SetCullMode(int mode)
{
    // Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. Another value is
    // recorded but changes nothing in GL. The face is sent on each call, as only the enable bit is
    // cached.
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGlesCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        GL_CALL(*this, glCullFace)(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGlesCapCullFace);
    }
}

void GlesApi::SetPolygonLineMode(bool on)
{
    typedef void (*PolygonModeFunction)(GLenum, GLenum);
    // Line mode and the polygon offset for lines are switched together. glPolygonMode isn't part
    // of core OpenGL ES, so hasPolygonMode should be checked before calling, as ResetState does.
    m_Wireframe = on;
    if (on)
        Enable(kGlesCapPolygonOffsetLine);
    else
        Disable(kGlesCapPolygonOffsetLine);
    GL_CALL_T(*this, glPolygonMode, PolygonModeFunction)(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void GlesApi::ApplyStencil(const GlesStencilObject* object, int reference)
{
    // The cache compares the object's address and the reference value, not the description. An
    // object edited in place after being applied would look unchanged and its new settings
    // wouldn't reach GL.
    if (m_CacheValid && object == m_LastStencil && reference == m_LastStencilReference)
        return;
    m_LastStencil = object;
    m_LastStencilReference = reference;
    const StencilDescription& d = object->description;
    if (d.enabled)
        Enable(kGlesCapStencilTest);
    else
        Disable(kGlesCapStencilTest);
    // The front and back faces have their own functions and operations but share the reference
    // value and the read mask. The write mask is set once for both.
    GL_CALL(*this, glStencilFuncSeparate)(GL_FRONT, object->glFrontFunc, reference, d.readMask);
    GL_CALL(*this, glStencilOpSeparate)(GL_FRONT, object->glFrontFail, object->glFrontZFail, object->glFrontPass);
    GL_CALL(*this, glStencilFuncSeparate)(GL_BACK, object->glBackFunc, reference, d.readMask);
    GL_CALL(*this, glStencilOpSeparate)(GL_BACK, object->glBackFail, object->glBackZFail, object->glBackPass);
    GL_CALL(*this, glStencilMask)(d.writeMask);
}

// Needed whenever GL's real state is unknown, such as after a context switch. The cache is marked
// invalid first so that helpers like Disable and BindSampler issue their calls instead of trusting
// old values, and it becomes valid again in the last statement. Optional features are guarded,
// because GL reports an error for enums the context doesn't support.
void GlesApi::ResetState(GlesContextMap* contextMap)
{
    const GlesCaps& gles = Gles();
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_Context = GlesPlatformCurrentContext();
    m_CacheValid = false;
    m_EnabledCaps = 0;
    for (int cap : {kGlesCapDepthTest, kGlesCapBlend, kGlesCapStencilTest, kGlesCapPolygonOffsetFill,
                    kGlesCapScissorTest})
        Disable(cap);
    if (gles.hasSRGBWriteControl)
        Disable(kGlesCapFramebufferSrgb);
    Enable(kGlesCapDither);
    // Multisampling is a switch on desktop GL. Core OpenGL ES has no such enable, so it is left
    // alone there.
    if (gles.isDesktopGL && gles.hasMultisampleFramebuffer)
        Enable(kGlesCapMultisample);
    if (gles.hasTextureCubeMapSeamless)
        Enable(kGlesCapTextureCubeMapSeamless);

    // While the depth test is off, GL_NEVER has no effect. Code that enables the test must also
    // set its own depth function and depth mask.
    GL_CALL(*this, glDepthFunc)(GL_NEVER);
    GL_CALL(*this, glDepthMask)(GL_FALSE);
    GL_CALL(*this, glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL_CALL(*this, glBlendFuncSeparate)(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    GL_CALL(*this, glBlendEquationSeparate)(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        GL_CALL(*this, glStencilFuncSeparate)(face, GL_ALWAYS, 0, 0xFF);
        GL_CALL(*this, glStencilOpSeparate)(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    GL_CALL(*this, glStencilMask)(0xFF);
    // A null object and a reference of -1 make the next ApplyStencil with a real object go
    // through.
    m_LastStencil = nullptr;
    m_LastStencilReference = -1;

    // Mode 2 culls back faces, and clockwise winding is then chosen as front, so the two calls
    // together decide which triangles survive.
    SetCullMode(2);
    GL_CALL(*this, glFrontFace)(GL_CW);
    if (gles.hasPolygonMode)
        SetPolygonLineMode(false);

    // The shadow arrays have kMaxTextureUnits entries while the hardware may report more units, so
    // the smaller number bounds the loops that touch GL.
    const int units = caps.maxTextureUnits < kMaxTextureUnits ? caps.maxTextureUnits : kMaxTextureUnits;
    // The value -1 means "unknown" and matches no real sampler name. The units in use are then
    // bound to 0, which hands sampling back to each texture's own parameters.
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        m_UnitSamplers[unit] = static_cast<uint32_t>(-1);
    if (gles.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);

    // Targets that aren't reset below keep -1, so the first real bind on them isn't skipped by
    // mistake.
    for (uint32_t& binding : m_Buffers)
        binding = static_cast<uint32_t>(-1);
    m_Buffers[kGlesBufferElementArray] = 0;
    GL_CALL(*this, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, 0);
    MarkTransformDirty();
    m_Buffers[kGlesBufferArray] = 0;
    GL_CALL(*this, glBindBuffer)(GL_ARRAY_BUFFER, 0);
    const struct
    {
        int kind;
        bool present;
    } singleTargets[] = {{kGlesBufferQuery, gles.hasQueryBufferObject},
                         {kGlesBufferParameter, gles.hasIndirectParameters},
                         {kGlesBufferDrawIndirect, gles.hasIndirectDraw},
                         {kGlesBufferCopyRead, gles.hasCopyBuffer},
                         {kGlesBufferCopyWrite, gles.hasCopyBuffer}};
    // Only targets the context has are bound. The cache entry and the GL binding are written as a
    // pair so they can't drift apart.
    for (const auto& target : singleTargets)
        if (target.present)
        {
            m_Buffers[target.kind] = 0;
            GL_CALL(*this, glBindBuffer)(Translation().BufferTarget(target.kind), 0);
        }
    // The limits 64, 4, 24 and 8 in these loops are the same counts the indexed bind methods and
    // DeleteBuffer use for the shadow arrays. The smaller of driver limit and array length wins:
    // with 84 uniform bindings reported, slots 0 to 63 are reset.
    if (gles.hasUniformBuffers)
        for (int i = 0; i < gles.maxUniformBufferBindings && i < 64; ++i)
        {
            m_UniformBuffers[i] = 0;
            GL_CALL(*this, glBindBufferBase)(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
        }
    for (int i = 0; i < gles.maxTransformFeedbackBuffers && i < 4; ++i)
    {
        m_TransformFeedbackBuffers[i] = 0;
        GL_CALL(*this, glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
    }
    if (gles.hasComputeShaders)
    {
        for (int i = 0; i < gles.maxComputeBufferBindings && i < 24; ++i)
        {
            m_ShaderStorageBuffers[i] = 0;
            GL_CALL(*this, glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
        }
        for (int i = 0; i < gles.maxAtomicCounterBindings && i < 8; ++i)
        {
            m_AtomicCounterBuffers[i] = 0;
            GL_CALL(*this, glBindBufferBase)(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 0);
        }
        m_Buffers[kGlesBufferDispatchIndirect] = 0;
        GL_CALL(*this, glBindBuffer)(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    // No real patch size equals -1, so the first SetPatchVertices reaches GL.
    m_PatchVertices = -1;
    m_CurrentProgram = 0;
    m_ProgramHasTessellation = false;
    GL_CALL(*this, glUseProgram)(0);

    m_ActiveTextureUnit = -1;
    // Counting down leaves unit 0 active when the loop ends. The dimension recorded for each unit
    // is 2, matching the GL_TEXTURE_2D target that is bound here.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_UnitTextures[unit] = 0;
        m_UnitDimensions[unit] = 2;
        ActivateUnit(unit);
        GL_CALL(*this, glBindTexture)(GL_TEXTURE_2D, 0);
    }

    // An alignment of 1 means rows are tightly packed. With GL's default of 4, a row of five
    // 3-byte pixels would be taken as 16 bytes instead of 15 and the image would shear.
    GL_CALL(*this, glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    GL_CALL(*this, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);

    // The bindings are read back rather than forced to 0, because on some platforms the window's
    // framebuffer has another name. Without separate read and draw bindings, the one binding fills
    // both slots.
    m_Framebuffers[0] = static_cast<uint32_t>(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    m_Framebuffers[1] = gles.hasSeparateReadDrawFramebuffers
                            ? static_cast<uint32_t>(GetInteger(GL_READ_FRAMEBUFFER_BINDING))
                            : m_Framebuffers[0];

    // SetActiveContext changes the map's current record before it calls this method, so the vertex
    // array picked here belongs to the new context. Without a map or a current record, 0 is used.
    m_CurrentVertexArray = contextMap != nullptr && contextMap->Current() != nullptr
                               ? contextMap->Current()->vertexArray
                               : 0;
    if (gles.useVertexArrayObjects)
        GL_CALL(*this, glBindVertexArray)(m_CurrentVertexArray);

    // The enable flags are stored in the bound vertex array, so this loop has to come after
    // glBindVertexArray.
    const int attributes = gles.maxVertexAttributes;
    for (int i = 0; i < attributes; ++i)
        GL_CALL(*this, glDisableVertexAttribArray)(static_cast<GLuint>(i));
    m_EnabledAttributes = 0;
    for (GlesVertexAttribute& attribute : m_Attributes)
        attribute = GlesVertexAttribute{};
    // Must stay last: from here on a matching cache entry suppresses the GL call.
    m_CacheValid = true;
}

// ---- textures and samplers ----

void GlesApi::ActivateUnit(int unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    m_ActiveTextureUnit = unit;
    GL_CALL(*this, glActiveTexture)(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void GlesApi::BindTexture(uint32_t name, int dimension)
{
    // Before a unit has been activated the stored value is -1. GL itself starts on unit 0, so that
    // entry is used.
    const int unit = m_ActiveTextureUnit < 0 ? 0 : m_ActiveTextureUnit;
    // GL keeps one binding per target on a unit, but the cache remembers just the last name and
    // dimension. Both must match for a skip, so binding 0 as another dimension still reaches GL.
    if (m_CacheValid && m_UnitTextures[unit] == name && m_UnitDimensions[unit] == dimension)
        return;
    GL_CALL(*this, glBindTexture)(Translation().TextureTarget(dimension), name);
    m_UnitTextures[unit] = name;
    m_UnitDimensions[unit] = dimension;
}

void GlesApi::BindTextureOnUnit(int unit, uint32_t name, int dimension)
{
    ActivateUnit(unit);
    BindTexture(name, dimension);
}

uint32_t GlesApi::GenTexture(int dimension)
{
    // Only a name is reserved here. GL fixes the texture's type when the name is first bound, so
    // the first BindTexture must use the right dimension.
    GLuint name = 0;
    GL_CALL(*this, glGenTextures)(1, &name);
    return name;
}

void GlesApi::DeleteTexture(uint32_t* name)
{
    if (*name == 0 || *name == static_cast<uint32_t>(-1))
        return;
    const int previous = m_ActiveTextureUnit;
    const int units = GetGraphicsCaps().maxTextureUnits < kMaxTextureUnits ? GetGraphicsCaps().maxTextureUnits
                                                                           : kMaxTextureUnits;
    // A recycled name must never be skipped by the cache: every unit holding it lets go first.
    for (int unit = 0; unit < units; ++unit)
        if (m_UnitTextures[unit] == *name)
            BindTextureOnUnit(unit, 0, m_UnitDimensions[unit]);
    // Releasing the texture may have changed the active unit, so the earlier one is selected again
    // for the caller.
    if (previous >= 0)
        ActivateUnit(previous);
    GL_CALL(*this, glDeleteTextures)(1, name);
    *name = static_cast<uint32_t>(-1);
}

void GlesApi::ApplySamplerParams(int dimension, int filter, int wrap, int anisotropy, bool hasMips, float mipBias)
{
    // Acts on whatever is bound to the active unit for this target, so the texture must be bound
    // beforehand.
    const GLenum target = Translation().TextureTarget(dimension);
    const GLint wrapMode = static_cast<GLint>(GlesTranslationTables::Wrap(wrap));
    GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_WRAP_S, wrapMode);
    GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (Gles().has3DTextures)
        GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_WRAP_R, wrapMode);
    GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_MAG_FILTER,
                                    static_cast<GLint>(GlesTranslationTables::MagFilter(filter)));
    GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_MIN_FILTER,
                                    static_cast<GLint>(GlesTranslationTables::MinFilter(filter, hasMips)));
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An anisotropy below 1 leaves the parameter as it was. Larger requests are capped: 16 on
    // hardware with a maximum of 8 sends 8.
    if (anisotropy >= 1 && caps.hasAnisoFilter)
        GL_CALL(*this, glTexParameterf)(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                        static_cast<float>(anisotropy < caps.maxAnisotropy ? anisotropy
                                                                                           : caps.maxAnisotropy));
}

void GlesApi::BindSampler(int unit, uint32_t name)
{
    // A bound sampler overrides the filter and wrap settings of the texture on that unit; binding
    // 0 makes the texture's own settings count again.
    if (m_CacheValid && m_UnitSamplers[unit] == name)
        return;
    m_UnitSamplers[unit] = name;
    GL_CALL(*this, glBindSampler)(static_cast<GLuint>(unit), name);
}

// ---- buffers and vertex attributes ----

void GlesApi::MarkTransformDirty()
{
    // The pointer may be null, in which case nothing is recorded. Otherwise the low three bits are
    // raised and the remaining bits are kept.
    if (m_TransformDirty != nullptr)
        *m_TransformDirty |= 7;
}

// Binds for data access, not for drawing, and returns the target really used, which can differ
// from the requested kind. Callers must pass that returned target to the next GL call. Outside the
// isMaliCopy case a copy or array target is used, so loading an index buffer doesn't disturb the
// element binding of the current vertex array.
uint32_t GlesApi::BindBuffer(uint32_t name, int kind)
{
    const int used = Gles().isMaliCopy ? kind : (Gles().bufferCopyTargets == 2 ? kGlesBufferCopyWrite : kGlesBufferArray);
    const uint32_t target = Translation().BufferTarget(used);
    if (m_CacheValid && m_Buffers[used] == name)
        return target;
    m_Buffers[used] = name;
    GL_CALL(*this, glBindBuffer)(target, name);
    return target;
}

void GlesApi::BindElementArrayBuffer(uint32_t name)
{
    if (m_CacheValid && m_Buffers[kGlesBufferElementArray] == name)
        return;
    m_Buffers[kGlesBufferElementArray] = name;
    GL_CALL(*this, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, name);
    // Reached only when the binding really changed or the cache was invalid, so repeated binds of
    // the same buffer don't raise the dirty bits.
    MarkTransformDirty();
}

void GlesApi::BindIndexedBuffer(int kind, uint32_t* cache, int count, int index, uint32_t name)
{
    // Indices outside 0 to count - 1 are ignored without an error, which also protects the shadow
    // array. The count must therefore match the length of the array passed as cache.
    if (index < 0 || index >= count || (m_CacheValid && cache[index] == name))
        return;
    cache[index] = name;
    GL_CALL(*this, glBindBufferBase)(Translation().BufferTarget(kind), static_cast<GLuint>(index), name);
}

void GlesApi::BindUniformBufferBase(int index, uint32_t name)
{
    BindIndexedBuffer(kGlesBufferUniform, m_UniformBuffers, 64, index, name);
}

uint32_t GlesApi::CreateBuffer(int kind, size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    GL_CALL(*this, glGenBuffers)(1, &name);
    // The new buffer stays bound to the target that BindBuffer returns. Null data is allowed and
    // gives storage with undefined contents.
    const uint32_t target = BindBuffer(name, kind);
    GL_CALL(*this, glBufferData)(target, static_cast<GLsizeiptr>(size), data, usage);
    return name;
}

void GlesApi::DeleteBuffer(uint32_t* name)
{
    if (*name == 0 || *name == static_cast<uint32_t>(-1))
        return;
    // Suppose buffer 9 is deleted and GL gives 9 to the next buffer. A cache entry still holding 9
    // would make the bind of the new one look redundant, so matching entries are cleared first,
    // here and in the indexed arrays below.
    for (int kind = 0; kind < kGlesBufferTargetCount; ++kind)
    {
        if (m_Buffers[kind] != *name)
            continue;
        m_Buffers[kind] = 0;
        GL_CALL(*this, glBindBuffer)(Translation().BufferTarget(kind), 0);
        if (kind == kGlesBufferElementArray)
            MarkTransformDirty();
    }
    const struct
    {
        int kind;
        uint32_t* cache;
        int count;
    } indexed[] = {{kGlesBufferUniform, m_UniformBuffers, 64},
                   {kGlesBufferTransformFeedback, m_TransformFeedbackBuffers, 4},
                   {kGlesBufferShaderStorage, m_ShaderStorageBuffers, 24},
                   {kGlesBufferAtomicCounter, m_AtomicCounterBuffers, 8}};
    for (const auto& list : indexed)
        for (int i = 0; i < list.count; ++i)
            if (list.cache[i] == *name)
            {
                list.cache[i] = 0;
                GL_CALL(*this, glBindBufferBase)(Translation().BufferTarget(list.kind), static_cast<GLuint>(i), 0);
            }
    GL_CALL(*this, glDeleteBuffers)(1, name);
    *name = static_cast<uint32_t>(-1);
}

uint32_t GlesApi::GenVertexArray()
{
    GLuint name = 0;
    GL_CALL(*this, glGenVertexArrays)(1, &name);
    return name;
}

void GlesApi::BindVertexArray(uint32_t name)
{
    if (m_CacheValid && m_CurrentVertexArray == name)
        return;
    m_CurrentVertexArray = name;
    GL_CALL(*this, glBindVertexArray)(name);
}

void GlesApi::DeleteVertexArray(uint32_t* name)
{
    // The empty marker is 0 here, so a context record that never got a vertex array passes through
    // without a GL call.
    if (*name == 0)
        return;
    if (m_CurrentVertexArray == *name)
        BindVertexArray(0);
    GL_CALL(*this, glDeleteVertexArrays)(1, name);
    *name = 0;
}

void GlesApi::SetVertexAttribute(int index, uint32_t buffer, int kind, int components, int type, int stride,
                                 const void* pointer)
{
    // The index is used as a bit number in m_EnabledAttributes. The attribute is enabled before
    // the record is compared, so one that was disabled and comes back with the same layout is
    // switched on without resending its pointer.
    if (!(m_EnabledAttributes & (1u << index)))
    {
        m_EnabledAttributes |= 1u << index;
        GL_CALL(*this, glEnableVertexAttribArray)(static_cast<GLuint>(index));
    }
    const GlesVertexAttribute record{reinterpret_cast<uint64_t>(pointer), stride, static_cast<int32_t>(buffer),
                                     static_cast<uint8_t>(GlesTranslationTables::AttributeKeyBits(kind, components, type))};
    // Pointer, stride, buffer and format key must all agree for a skip. This return comes before
    // the array buffer bind, so callers can't assume that the attribute's buffer is bound to
    // GL_ARRAY_BUFFER afterwards.
    if (m_CacheValid && index < kMaxAttributes && m_Attributes[index] == record)
        return;
    // Attributes beyond the shadow array aren't remembered, so their pointers are sent on each
    // call.
    if (index < kMaxAttributes)
        m_Attributes[index] = record;
    // The pointer calls below capture whichever buffer is bound to GL_ARRAY_BUFFER at that moment,
    // so the bind has to come first. BindBuffer may have moved this binding for an upload, hence
    // the test.
    if (!m_CacheValid || m_Buffers[kGlesBufferArray] != buffer)
    {
        m_Buffers[kGlesBufferArray] = buffer;
        GL_CALL(*this, glBindBuffer)(GL_ARRAY_BUFFER, buffer);
    }
    const GLenum glType = Translation().VertexType(type);
    // Kind 0 converts to float as is, kind 1 normalises and kind 2 keeps integers. An unsigned
    // byte of 255 reaches the shader as 255.0, 1.0 or the integer 255 respectively. Other kinds
    // set no pointer.
    if (kind == 0 || kind == 1)
        GL_CALL(*this, glVertexAttribPointer)(static_cast<GLuint>(index), components, glType, kind == 1, stride,
                                              pointer);
    else if (kind == 2)
        GL_CALL(*this, glVertexAttribIPointer)(static_cast<GLuint>(index), components, glType, stride, pointer);
}

void GlesApi::DisableVertexAttribute(int index)
{
    if (m_CacheValid && !(m_EnabledAttributes & (1u << index)))
        return;
    // Only the enable bit is dropped. The stored record stays, because GL also keeps the pointer
    // of a disabled attribute.
    m_EnabledAttributes &= ~(1u << index);
    GL_CALL(*this, glDisableVertexAttribArray)(static_cast<GLuint>(index));
}

// ---- context map ----

GlesContextMap::~GlesContextMap()
{
    // Frees the records but doesn't delete their vertex array names in GL; DestroyAll does that
    // while a context is available. DestroyAll also empties the map, so nothing is freed twice
    // when it ran earlier.
    for (auto& entry : m_Records)
    {
        delete entry.second->framebuffers;
        delete entry.second;
    }
}

// Selects or creates the record for a context and ends in ResetState, even when the context didn't
// change. It doesn't make the context current itself: the caller must have done so, because names
// are generated and state is set in whichever context is current.
GlesContextRecord* GlesContextMap::SetActiveContext(GlesApi& api, uintptr_t context)
{
    // Handle 1 is an alias for the main context once a record exists. With an empty map it is
    // treated like any other handle and becomes the main context itself.
    if (context == 1 && !m_Records.empty())
    {
        m_CurrentHandle = m_MainHandle;
        m_Current = m_Main;
    }
    else if (context != m_CurrentHandle || m_Current == nullptr)
    {
        std::map<uintptr_t, GlesContextRecord*>::iterator found = m_Records.find(context);
        if (found != m_Records.end())
        {
            m_CurrentHandle = context;
            m_Current = found->second;
        }
        else
        {
            // Framebuffer objects and vertex arrays aren't shared between GL contexts, so each
            // record gets its own set.
            GlesContextRecord* record = new GlesContextRecord();
            if (m_Device != nullptr)
                record->framebuffers = new FramebufferGLES(*m_Device);
            if (GetGraphicsCaps().gles.useVertexArrayObjects)
                record->vertexArray = api.GenVertexArray();
            // Has to be read before the insertion, after which the map is no longer empty. The
            // first context recorded becomes the main one.
            const bool first = m_Records.empty();
            m_Records.emplace(context, record);
            m_CurrentHandle = context;
            m_Current = record;
            if (first)
            {
                m_MainHandle = context;
                m_Main = record;
            }
        }
    }
    api.ResetState(this);
    return m_Current;
}

void GlesContextMap::ForgetAll(GlesApi& api)
{
    for (auto& entry : m_Records)
    {
        if (entry.second->framebuffers != nullptr)
            entry.second->framebuffers->ForgetAll();
        api.BindVertexArray(entry.second->vertexArray);
    }
    // The records and the main context are kept; only the current selection is dropped, so the
    // next SetActiveContext finds its record by handle again.
    m_CurrentHandle = 0;
    m_Current = nullptr;
}

void GlesContextMap::DestroyAll(GlesApi& api)
{
    for (auto& entry : m_Records)
    {
        // DeleteAll runs while the framebuffer object still exists, and the vertex array is
        // removed through the api so that its cached binding is reset too.
        if (entry.second->framebuffers != nullptr)
            entry.second->framebuffers->DeleteAll();
        delete entry.second->framebuffers;
        api.DeleteVertexArray(&entry.second->vertexArray);
        delete entry.second;
    }
    // With the map empty, the next context to be activated becomes the main one.
    m_Records.clear();
    m_Current = m_Main = nullptr;
    m_CurrentHandle = m_MainHandle = 0;
}

// ---- framebuffer blits and bit depths ----

void GlesApi::BlitFramebuffer(uint32_t source, int readBuffer, uint32_t destination, uint32_t intermediate,
                              const GfxRect& s, const GfxRect& d, int kind)
{
    const GlesCaps& gles = Gles();
    const bool scaled = s.width != d.width || s.height != d.height;
    const uint32_t previousDraw = m_Framebuffers[0];
    const uint32_t previousRead = m_Framebuffers[1];
    // The source goes to the draw slot first because GL_SAMPLE_BUFFERS describes the draw
    // framebuffer. It moves to the read slot further down.
    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLE_BUFFERS) > 0;
    // GL doesn't allow an ordinary blit from a multisampled source to change the size. The
    // scaled-resolve filter lifts that limit where available; otherwise two passes are used and
    // this filter isn't needed. Unscaled copies use GL_NEAREST.
    const GLenum filter = scaled && multisampled && gles.hasMultisampleBlitScaled ? GL_SCALED_RESOLVE_FASTEST_EXT
                          : scaled                                                ? GL_LINEAR
                                                                                  : GL_NEAREST;
    const bool twoPasses = scaled && multisampled && !gles.hasMultisampleBlitScaled;
    const GLbitfield mask = GlesTranslationTables::BlitBits(kind);
    // Read before the source goes into the read slot. The read-buffer choice belongs to each
    // framebuffer, so it is written back after the previous read framebuffer is bound again, which
    // matters when that framebuffer is the source itself.
    const GLint currentReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // A readBuffer of 1 leaves the source's selection as it is. Framebuffer 0 has no color
    // attachments to name, so GL_BACK is used for it.
    if (readBuffer != 1)
        GL_CALL(*this, glReadBuffer)(source == 0 ? GL_BACK : GlesTranslationTables::ReadBuffer(readBuffer));
    const auto blit = [this, mask](const GfxRect& from, const GfxRect& to, GLenum how) {
        GL_CALL(*this, glBlitFramebuffer)(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y,
                                          to.x + to.width, to.y + to.height, mask, how);
    };
    // Shrinking a multisampled 1920x1080 source to 960x540 first resolves it at full size into the
    // intermediate framebuffer, then scales from there with linear filtering. The intermediate
    // must be single-sampled, cover the source rectangle at the same coordinates and hold the
    // buffers being copied.
    if (twoPasses)
    {
        BindFramebuffer(0, intermediate);
        blit(s, s, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        blit(s, d, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        blit(s, d, filter);
    }
    BindFramebuffer(1, previousRead);
    if (readBuffer != 1)
        GL_CALL(*this, glReadBuffer)(static_cast<GLenum>(currentReadBuffer));
    BindFramebuffer(0, previousDraw);
}

void GlesApi::BlitFramebufferSimple(uint32_t source, int readBuffer, uint32_t destination, int width, int height,
                                    int kind)
{
    if (!Gles().hasFramebufferBlit)
        return;
    const GfxRect rect = {0, 0, width, height};
    // The same rectangle on both sides means no scaling, so the two-pass path can't be taken and
    // an intermediate of 0 is enough.
    BlitFramebuffer(source, readBuffer, destination, 0, rect, rect, kind);
}

GlesApi::FramebufferBits GlesApi::QueryFramebufferBits()
{
    const GlesCaps& gles = Gles();
    // The numbers describe the currently bound framebuffer. Fields whose feature is missing keep
    // the 0 from this initialisation.
    FramebufferBits bits = {};
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    if (gles.hasPackedDepthStencil)
        bits.stencil = GetInteger(GL_STENCIL_BITS);
    if (gles.hasMultisampleFramebuffer)
    {
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
        bits.samples = GetInteger(GL_SAMPLES);
    }
    if (gles.hasCoverageSample)
    {
        bits.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
        bits.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
    }
    return bits;
}

// ---- texture storage ----

namespace
{
// Works on the engine's format indices, and all ranges are inclusive. CompressedLevelSize assumes
// a format accepted here, so both functions have to change together when a format is added.
bool IsCompressedFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

// Bytes of one level of a compressed format: 4x4 blocks of 8 or 16 bytes, ASTC blocks of 16
// bytes over their own footprint, PVRTC with its minimum sizes.
size_t CompressedLevelSize(int format, int width, int height)
{
    if (format >= 30 && format <= 33)
    {
        // Sizes are raised to at least 16x8 for formats 30 and 31 and 8x8 for 32 and 33. A 4x4
        // level of format 30 becomes 16 * 8 / 4 = 32 bytes, and format 32 also ends at 8 * 8 / 2 =
        // 32.
        const bool twoBits = format == 30 || format == 31;
        const size_t w = static_cast<size_t>(width > (twoBits ? 16 : 8) ? width : (twoBits ? 16 : 8));
        const size_t h = static_cast<size_t>(height > 8 ? height : 8);
        return twoBits ? w * h / 4 : w * h / 2;
    }
    int block = 4;
    if (format >= 48)
    {
        static const int kAstcBlocks[6] = {4, 5, 6, 8, 10, 12};
        // Formats 48 to 53 and 54 to 59 run through the same six footprints, which the remainder
        // folds together. Format 50 gives index 2, a 6x6 block; a 100x100 level then needs 17 * 17
        // blocks of 16 bytes, 4624 in total.
        block = kAstcBlocks[(format - 48) % 6];
    }
    // Rounding up keeps partly covered blocks: a 1x1 mip level still takes one whole block of 8 or
    // 16 bytes.
    const size_t blocks = static_cast<size_t>((width + block - 1) / block) * static_cast<size_t>((height + block - 1) / block);
    const bool eightBytes = format == 10 || format == 34 || format == 35 || format == 41 || format == 42 ||
                            format == 45 || format == 46;
    return blocks * (eightBytes ? 8 : 16);
}
} // namespace

uint32_t GlesApi::CreateTexture(int dimension, int levels, int format, bool srgb, int width, int height, int depth,
                                bool generateMips)
{
    const uint32_t name = GenTexture(dimension);
    AllocateTextureStorage(name, dimension, levels, format, srgb, width, height, depth, generateMips);
    return name;
}

void GlesApi::AllocateTextureStorage(uint32_t name, int dimension, int levels, int format, bool srgb, int width,
                                     int height, int depth, bool generateMips)
{
    const GlesCaps& gles = Gles();
    const GlesTextureFormatEntry& entry = Translation().TextureFormat(format);
    const GLenum internal = srgb ? entry.srgbFormat : entry.linearFormat;
    const GLenum target = Translation().TextureTarget(dimension);
    // The binding of the active unit is remembered with its dimension and put back at the end, so
    // creating a texture doesn't disturb what the caller had bound.
    const int unit = m_ActiveTextureUnit < 0 ? 0 : m_ActiveTextureUnit;
    const uint32_t previous = m_UnitTextures[unit];
    const int previousDimension = m_UnitDimensions[unit];
    BindTexture(name, dimension);
    if (gles.hasTextureStorage)
    {
        // Storage made by the glTexStorage calls is immutable, so a name can go through this path
        // once; a new size needs a new texture. The depth is used only for dimension 3.
        if (dimension == 3)
            GL_CALL(*this, glTexStorage3D)(target, levels, internal, width, height, depth);
        else
            GL_CALL(*this, glTexStorage2D)(target, levels, internal, width, height);
    }
    else
    {
        for (int level = 0; level < levels; ++level)
        {
            // Each level halves the size, with 1 as the floor. For a 256x64 texture at level 7 the
            // width is 2, while the height would shift to 0 and is held at 1.
            const int w = width >> level > 1 ? width >> level : 1;
            const int h = height >> level > 1 ? height >> level : 1;
            const int d = depth >> level > 1 ? depth >> level : 1;
            if (IsCompressedFormat(format))
            {
                // The entry-point table has no compressed volume call: compressed storage is 2D here.
                if (dimension != 3)
                    GL_CALL(*this, glCompressedTexImage2D)(target, level, internal, w, h, 0,
                                                           static_cast<GLsizei>(CompressedLevelSize(format, w, h)),
                                                           nullptr);
            }
            else if (dimension == 3)
                GL_CALL(*this, glTexImage3D)(target, level, static_cast<GLint>(internal), w, h, d, 0,
                                             entry.externalFormat, entry.externalType, nullptr);
            else
                GL_CALL(*this, glTexImage2D)(target, level, static_cast<GLint>(internal), w, h, 0,
                                             entry.externalFormat, entry.externalType, nullptr);
        }
    }
    GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far higher than most textures have. Without this limit a
    // shortened mip chain would count as incomplete when sampled with a mipmap filter.
    if (gles.hasMipMaxLevel)
        GL_CALL(*this, glTexParameteri)(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (generateMips)
        GL_CALL(*this, glGenerateMipmap)(target);
    ApplySamplerParams(dimension, 0, 0, 0, levels > 1, 0.0f);
    BindTexture(previous, previousDimension);
}

void GlesApi::SetTextureSwizzle(uint32_t name, int dimension, int swizzleSet)
{
    const GLenum target = Translation().TextureTarget(dimension);
    // Unlike GenerateMipmap, this leaves the texture bound to the active unit.
    BindTexture(name, dimension);
    const uint32_t* sources = GlesTranslationTables::Swizzle(swizzleSet);
    const GLenum channels[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        GL_CALL(*this, glTexParameteri)(target, channels[i], static_cast<GLint>(sources[i]));
}

void GlesApi::GenerateMipmap(uint32_t name, int dimension)
{
    // Uses the active unit for the work and then restores its earlier texture and dimension.
    const int unit = m_ActiveTextureUnit < 0 ? 0 : m_ActiveTextureUnit;
    const uint32_t previous = m_UnitTextures[unit];
    const int previousDimension = m_UnitDimensions[unit];
    BindTexture(name, dimension);
    GL_CALL(*this, glGenerateMipmap)(Translation().TextureTarget(dimension));
    BindTexture(previous, previousDimension);
}

uint32_t GlesApi::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    GL_CALL(*this, glGenSamplers)(1, &sampler);
    const GLint wrapMode = static_cast<GLint>(GlesTranslationTables::Wrap(wrap));
    GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (Gles().has3DTextures)
        GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_MAG_FILTER,
                                        static_cast<GLint>(GlesTranslationTables::MagFilter(filter)));
    // The min filter is requested as for a texture without mips, and filter 2 is passed as 1 here,
    // while the mag filter above receives the original value.
    GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_MIN_FILTER,
                                        static_cast<GLint>(GlesTranslationTables::MinFilter(filter == 2 ? 1 : filter, false)));
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (anisotropy >= 1 && caps.hasAnisoFilter)
        GL_CALL(*this, glSamplerParameteri)(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                            anisotropy < caps.maxAnisotropy ? anisotropy : caps.maxAnisotropy);
    return sampler;
}

void GlesApi::DeleteSampler(uint32_t* name)
{
    if (*name == 0 || *name == static_cast<uint32_t>(-1))
        return;
    for (uint32_t& bound : m_UnitSamplers)
        if (bound == *name)
            bound = static_cast<uint32_t>(-1);
    GL_CALL(*this, glDeleteSamplers)(1, name);
    *name = static_cast<uint32_t>(-1);
}

// ---- more buffers ----

void GlesApi::BindTransformFeedbackBufferBase(int index, uint32_t name)
{
    // The count of 4 has to equal the length of the shadow array, because BindIndexedBuffer uses
    // it as its bounds check. The same holds for the 24 and 8 in the next two methods.
    BindIndexedBuffer(kGlesBufferTransformFeedback, m_TransformFeedbackBuffers, 4, index, name);
}

void GlesApi::BindShaderStorageBufferBase(int index, uint32_t name)
{
    BindIndexedBuffer(kGlesBufferShaderStorage, m_ShaderStorageBuffers, 24, index, name);
}

void GlesApi::BindAtomicCounterBufferBase(int index, uint32_t name)
{
    BindIndexedBuffer(kGlesBufferAtomicCounter, m_AtomicCounterBuffers, 8, index, name);
}

void GlesApi::BindDrawIndirectBuffer(uint32_t name)
{
    // Binds the indirect target directly instead of using BindBuffer, which may choose another
    // target; indirect draws read their commands from exactly this one.
    if (m_CacheValid && m_Buffers[kGlesBufferDrawIndirect] == name)
        return;
    m_Buffers[kGlesBufferDrawIndirect] = name;
    GL_CALL(*this, glBindBuffer)(GL_DRAW_INDIRECT_BUFFER, name);
}

void GlesApi::BufferData(uint32_t name, int kind, size_t size, const void* data, uint32_t usage)
{
    // Replaces the buffer's whole storage, so its size may change and the earlier contents are
    // lost. BufferSubData writes inside the existing storage instead, and its range must fit
    // there.
    GL_CALL(*this, glBufferData)(BindBuffer(name, kind), static_cast<GLsizeiptr>(size), data, usage);
}

void GlesApi::BufferSubData(uint32_t name, int kind, size_t offset, size_t size, const void* data)
{
    GL_CALL(*this, glBufferSubData)(BindBuffer(name, kind), static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(size), data);
}

void* GlesApi::MapBufferRange(uint32_t name, int kind, size_t offset, size_t size, uint32_t access)
{
    // The pointer stays usable until UnmapBuffer is called for the same buffer, and it is null
    // when the mapping fails.
    return GL_CALL(*this, glMapBufferRange)(BindBuffer(name, kind), static_cast<GLintptr>(offset),
                                            static_cast<GLsizeiptr>(size), access);
}

void GlesApi::UnmapBuffer(uint32_t name, int kind)
{
    // Binds by name again because another buffer may have taken the shared target since the
    // mapping.
    GL_CALL(*this, glUnmapBuffer)(BindBuffer(name, kind));
}

void GlesApi::FlushMappedBufferRange(uint32_t name, int kind, size_t offset, size_t size)
{
    // The offset counts from the start of the mapped range, not of the buffer. With a mapping that
    // begins at byte 256, flushing 32 bytes at buffer position 300 takes an offset of 44. The
    // range must have been mapped with the explicit-flush access bit.
    GL_CALL(*this, glFlushMappedBufferRange)(BindBuffer(name, kind), static_cast<GLintptr>(offset),
                                             static_cast<GLsizeiptr>(size));
}

void GlesApi::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                                size_t size)
{
    // The destination goes through BindBuffer, which settles on the copy-write target when the
    // context has both copy targets. The source is bound by hand below, since BindBuffer could
    // send it to that same target and push the destination out.
    BindBuffer(destination, kGlesBufferCopyWrite);
    if (!m_CacheValid || m_Buffers[kGlesBufferCopyRead] != source)
    {
        m_Buffers[kGlesBufferCopyRead] = source;
        GL_CALL(*this, glBindBuffer)(GL_COPY_READ_BUFFER, source);
    }
    // When source and destination are the same buffer, the two ranges must not overlap, or GL
    // rejects the copy.
    GL_CALL(*this, glCopyBufferSubData)(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                                        static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
}

void GlesApi::SetPatchVertices(int count)
{
    // Applies to the patches drawn while a tessellation program is active. The count is context
    // state and not part of the program, so it stays in force across program changes.
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    GL_CALL(*this, glPatchParameteri)(GL_PATCH_VERTICES, count);
}
