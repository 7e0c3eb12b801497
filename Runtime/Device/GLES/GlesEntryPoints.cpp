/*
 * Looks up the GL functions by name and stores their addresses in the entry point table of a
 * GlesApi. Load clears the table, resolves the primary names, then offers suffixed alternatives to
 * slots that are still null, so the order of the calls is the order of preference. Names go
 * through the resolver set with SetGlesProcResolver, or through the default one, which asks the
 * program image and then EGL. Alternatives tied to an extension come last, because testing for one
 * already calls GL through the table.
 */
#include "Runtime/Device/GLES/GlesApi.h"

#include <EGL/egl.h>

#include <dlfcn.h>
#include <mutex>

namespace
{
// Null selects DefaultGlesProcResolver. It is read at each lookup without a lock, so set it before
// Load runs; changing it later does not alter tables already filled.
GlesProcResolver g_Resolver = nullptr;

// Load stores the result for element i in slot i, so this list must keep the same order as the
// GlesEntryPoint values. The macro turns each listed identifier into its string.
const char* const kPrimaryNames[] = {
#define OLVEX_GLES_NAME(name) #name,
    OLVEX_GLES_PRIMARY_ENTRY_POINTS(OLVEX_GLES_NAME)
#undef OLVEX_GLES_NAME
};

void* Resolve(const char* name)
{
    return (g_Resolver != nullptr ? g_Resolver : &DefaultGlesProcResolver)(name);
}

// Fills the slot only while it is empty.
void Fill(GlesApi& api, GlesEntryPoint slot, const char* name)
{
    // A name that does not resolve leaves the slot null, so the next Fill for the same slot still
    // gets its turn.
    if (api.entryPoints[slot] == nullptr)
        api.entryPoints[slot] = Resolve(name);
}

// The first of the names that resolves fills the slot, while it is empty.
void FillFirst(GlesApi& api, GlesEntryPoint slot, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        // Tested before each lookup: a slot that is already filled costs no lookup, and the names
        // after a successful one are not tried.
        if (api.entryPoints[slot] != nullptr)
            return;
        api.entryPoints[slot] = Resolve(name);
    }
}
} // namespace

void SetGlesProcResolver(GlesProcResolver resolver) { g_Resolver = resolver; }

void* DefaultGlesProcResolver(const char* name)
{
    // A null path makes dlopen return a handle for the running program and the libraries loaded
    // with it. It is opened once, even with several threads calling, and kept for the life of the
    // process. If that fails, the handle stays null and lookups go straight to EGL.
    static void* s_Image = nullptr;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Image = dlopen(nullptr, RTLD_LAZY); });
    // The program image resolves only core functions; eglGetProcAddress knows the extension
    // names but answers a stub for any name, so it comes second.
    if (s_Image != nullptr)
        if (void* found = dlsym(s_Image, name))
            return found;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Needs a current GL context, since the extension tests near the end query it. It can run again,
// as it rebuilds the table from nothing. The level argument only decides which debug names are
// used.
void GlesEntryPoints::Load(GlesApi& api, int level)
{
    // Later steps skip slots that are not null, so pointers left from an earlier Load would
    // otherwise survive and block the new lookups.
    for (void*& entry : api.entryPoints)
        entry = nullptr;
    for (int i = 0; i < kGlesPrimaryEntryPointCount; ++i)
        api.entryPoints[i] = Resolve(kPrimaryNames[i]);

    // Tried only where the unsuffixed name did not resolve, with OES preferred to EXT.
    FillFirst(api, kGles_glPatchParameteri, {"glPatchParameteriOES", "glPatchParameteriEXT"});
    FillFirst(api, kGles_glPatchParameterfv, {"glPatchParameterfvOES", "glPatchParameterfvEXT"});

    // Pairs the direct state access slots with EXT names. A slot whose unsuffixed function was
    // found keeps it.
    const struct
    {
        GlesEntryPoint slot;
        const char* name;
    } dsaNames[] = {
        {kGles_glTextureStorage1D, "glTextureStorage1DEXT"},
        {kGles_glTextureStorage2D, "glTextureStorage2DEXT"},
        {kGles_glTextureStorage2DMultisample, "glTextureStorage2DMultisampleEXT"},
        {kGles_glTextureStorage3D, "glTextureStorage3DEXT"},
        {kGles_glTextureStorage3DMultisample, "glTextureStorage3DMultisampleEXT"},
        {kGles_glTextureSubImage1D, "glTextureSubImage1DEXT"},
        {kGles_glTextureSubImage2D, "glTextureSubImage2DEXT"},
        {kGles_glTextureSubImage3D, "glTextureSubImage3DEXT"},
        {kGles_glTextureBuffer, "glTextureBufferEXT"},
        {kGles_glTextureBufferRange, "glTextureBufferRangeEXT"},
        {kGles_glTextureParameteri, "glTextureParameteriEXT"},
        {kGles_glTextureParameteriiv, "glTextureParameteriiEXT"},
        {kGles_glTextureParameteriuiv, "glTextureParameteriuiEXT"},
        {kGles_glTextureParameterf, "glTextureParameterfEXT"},
        {kGles_glTextureParameterfv, "glTextureParameterfvEXT"},
        {kGles_glTextureParameteriv, "glTextureParameterivEXT"},
        {kGles_glCompressedTextureSubImage1D, "glCompressedTextureSubImage1DEXT"},
        {kGles_glCompressedTextureSubImage2D, "glCompressedTextureSubImage2DEXT"},
        {kGles_glCompressedTextureSubImage3D, "glCompressedTextureSubImage3DEXT"},
        {kGles_glCopyTextureSubImage1D, "glCopyTextureSubImage1DEXT"},
        {kGles_glCopyTextureSubImage2D, "glCopyTextureSubImage2DEXT"},
        {kGles_glCopyTextureSubImage3D, "glCopyTextureSubImage3DEXT"},
        {kGles_glGenerateTextureMipmap, "glGenerateTextureMipmapEXT"},
        {kGles_glGetCompressedTextureImage, "glGetCompressedTextureImageEXT"},
        {kGles_glGetTextureImage, "glGetTextureImageEXT"},
        {kGles_glGetTextureLevelParameterfv, "glGetTextureLevelParameterfvEXT"},
        {kGles_glGetTextureLevelParameteriv, "glGetTextureLevelParameterivEXT"},
        {kGles_glGetTextureLevelParameteriiv, "glGetTextureLevelParameteriivEXT"},
        {kGles_glGetTextureLevelParameteriuiv, "glGetTextureLevelParameteriuivEXT"},
        {kGles_glGetTextureParameterfv, "glGetTextureParameterfvEXT"},
        {kGles_glGetTextureParameteriv, "glGetTextureParameterivEXT"},
        {kGles_glNamedBufferData, "glNamedBufferDataEXT"},
        {kGles_glNamedBufferSubData, "glNamedBufferSubDataEXT"},
        {kGles_glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRangeEXT"},
        {kGles_glMapNamedBufferRange, "glMapNamedBufferRangeEXT"},
        {kGles_glUnmapNamedBuffer, "glUnmapNamedBufferEXT"},
        {kGles_glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatusEXT"},
        {kGles_glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameterivEXT"},
        {kGles_glGetNamedFramebufferAttachmentParameteriv, "glGetNamedFramebufferAttachmentParameterivEXT"},
        {kGles_glNamedRenderbufferStorage, "glNamedRenderbufferStorageEXT"},
        {kGles_glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisampleEXT"},
    };
    for (const auto& entry : dsaNames)
        Fill(api, entry.slot, entry.name);

    // The EXT multisample storage replaces even a resolved core function.
    if (void* ext = Resolve("glRenderbufferStorageMultisampleEXT"))
        api.entryPoints[kGles_glRenderbufferStorageMultisample] = ext;
    Fill(api, kGles_glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    // If neither the core nor the EXT name gave a function, the IMG, APPLE and NV names are tried
    // in that order and the first hit stays.
    Fill(api, kGles_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    FillFirst(api, kGles_glFramebufferTexture2DMultisampleEXT, {"glFramebufferTexture2DMultisampleIMG"});
    Fill(api, kGles_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    // Has a slot of its own because APPLE multisampling resolves with a dedicated call instead of
    // a framebuffer blit.
    Fill(api, kGles_glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    Fill(api, kGles_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    Fill(api, kGles_glAlphaFuncQCOM, "glAlphaFuncQCOM");

    // The next three arrays run in parallel: index i must mean the same function in each, and the
    // loop's literal 7 must equal their length.
    const GlesEntryPoint debugSlots[] = {kGles_glDebugMessageControl, kGles_glDebugMessageCallback,
                                         kGles_glDebugMessageInsert,  kGles_glObjectLabel,
                                         kGles_glGetObjectLabel,      kGles_glPushDebugGroup,
                                         kGles_glPopDebugGroup};
    const char* const khrNames[] = {"glDebugMessageControlKHR", "glDebugMessageCallbackKHR", "glDebugMessageInsertKHR",
                                    "glObjectLabelKHR",         "glGetObjectLabelKHR",       "glPushDebugGroupKHR",
                                    "glPopDebugGroupKHR"};
    const char* const coreNames[] = {"glDebugMessageControl", "glDebugMessageCallback", "glDebugMessageInsert",
                                     "glObjectLabel",         "glGetObjectLabel",       "glPushDebugGroup",
                                     "glPopDebugGroup"};
    // KHR_debug functions carry the KHR suffix on OpenGL ES and none on desktop GL. At index 5,
    // level 3 looks up glPushDebugGroupKHR, while level 0 or 5 looks up glPushDebugGroup.
    for (int i = 0; i < 7; ++i)
        Fill(api, debugSlots[i], level >= 1 && level <= 4 ? khrNames[i] : coreNames[i]);
    // The older ARB debug extension has message functions but no labels or groups, so only three
    // slots get this last fallback.
    Fill(api, kGles_glDebugMessageControl, "glDebugMessageControlARB");
    Fill(api, kGles_glDebugMessageCallback, "glDebugMessageCallbackARB");
    Fill(api, kGles_glDebugMessageInsert, "glDebugMessageInsertARB");
    // Markers and EXT labels take different parameters from the KHR functions, so they have their
    // own slots and do not serve as fallbacks.
    Fill(api, kGles_glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    Fill(api, kGles_glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    Fill(api, kGles_glLabelObjectEXT, "glLabelObjectEXT");
    Fill(api, kGles_glGetObjectLabelEXT, "glGetObjectLabelEXT");

    Fill(api, kGles_glGenQueries, "glGenQueriesEXT");
    Fill(api, kGles_glDeleteQueries, "glDeleteQueriesEXT");
    Fill(api, kGles_glBeginQuery, "glBeginQueryEXT");
    Fill(api, kGles_glEndQuery, "glEndQueryEXT");
    Fill(api, kGles_glQueryCounter, "glQueryCounterEXT");
    Fill(api, kGles_glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    Fill(api, kGles_glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    // The NV timer names count only where the EXT names above found nothing.
    Fill(api, kGles_glQueryCounter, "glQueryCounterNV");
    Fill(api, kGles_glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // Names that only exist with their extension; the extension test needs glGetString(i).
    const auto listed = [&api](const char* extension) { return api.HasExtension(extension); };
    // EGL may return a non-null address for a function the context does not support. Checking the
    // extension list first keeps such an address out of the slot, where it would pass for a usable
    // function.
    if (listed("GL_OES_texture_3D"))
    {
        Fill(api, kGles_glTexImage3D, "glTexImage3DOES");
        Fill(api, kGles_glTexSubImage3D, "glTexSubImage3DOES");
    }
    // The three functions are filled under one test because vertex array objects need all of them.
    if (listed("GL_OES_vertex_array_object"))
    {
        Fill(api, kGles_glBindVertexArray, "glBindVertexArrayOES");
        Fill(api, kGles_glDeleteVertexArrays, "glDeleteVertexArraysOES");
        Fill(api, kGles_glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (listed("GL_EXT_disjoint_timer_query"))
        Fill(api, kGles_glGenQueries, "glGenQueriesEXT");
    // The choice follows the extension list, not the lookup: when the EXT extension is listed, the
    // NV name is not tried at all.
    if (listed("GL_EXT_draw_buffers"))
        Fill(api, kGles_glDrawBuffers, "glDrawBuffersEXT");
    else if (listed("GL_NV_draw_buffers"))
        Fill(api, kGles_glDrawBuffers, "glDrawBuffersNV");
    if (listed("GL_NV_read_buffer"))
        Fill(api, kGles_glReadBuffer, "glReadBufferNV");
    if (listed("GL_NV_framebuffer_blit"))
        Fill(api, kGles_glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in that slot.
    if (listed("GL_EXT_discard_framebuffer"))
        Fill(api, kGles_glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (listed("GL_EXT_map_buffer_range"))
    {
        Fill(api, kGles_glMapBufferRange, "glMapBufferRangeEXT");
        Fill(api, kGles_glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // Memory mapped through this extension is released with the OES unmap function, hence that
        // name first.
        FillFirst(api, kGles_glUnmapBuffer, {"glUnmapBufferOES", "glUnmapBufferEXT"});
    }
    if (listed("GL_OES_map_buffer"))
    {
        Fill(api, kGles_glMapBufferOES, "glMapBufferOES");
        Fill(api, kGles_glUnmapBuffer, "glUnmapBufferOES");
    }
    if (listed("GL_OES_get_program_binary"))
    {
        Fill(api, kGles_glGetProgramBinary, "glGetProgramBinaryOES");
        Fill(api, kGles_glProgramBinary, "glProgramBinaryOES");
    }
    // Both slots are filled from the same extension, OES before EXT. Functions already found under
    // their core names stay.
    if (listed("GL_OES_draw_elements_base_vertex"))
    {
        Fill(api, kGles_glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        Fill(api, kGles_glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (listed("GL_EXT_draw_elements_base_vertex"))
    {
        Fill(api, kGles_glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        Fill(api, kGles_glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (listed("GL_EXT_texture_storage"))
    {
        Fill(api, kGles_glTexStorage2D, "glTexStorage2DEXT");
        Fill(api, kGles_glTexStorage3D, "glTexStorage3DEXT");
    }
    // Only the barrier needs an entry point here; KHR is preferred, and NV is tried only when KHR
    // is not listed.
    if (listed("GL_KHR_blend_equation_advanced"))
        Fill(api, kGles_glBlendBarrier, "glBlendBarrierKHR");
    else if (listed("GL_NV_blend_equation_advanced"))
        Fill(api, kGles_glBlendBarrier, "glBlendBarrierNV");
}
