/*
 * Calls made through a GlesApi are recorded here by swapping entries of its function table for
 * shims. ShimScope saves the table, gives the shims their own copy in s_Real, installs the
 * replacements listed in kShims and puts the saved table back when it ends. A shim first appends a
 * line of text to s_Calls; most then forward to the driver through s_Real, while some draws are
 * only recorded. ReadTexture stands apart from this: it fetches a texture's pixels through a
 * temporary framebuffer for tests to compare.
 */
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <cstring>

namespace GlesTest
{
namespace
{
// The fold appends the values in order, each after a blank, so Join("glViewport", 0, 0, 64, 64)
// gives "glViewport 0 0 64 64". Enums come out in decimal, GLboolean as 0 or 1, and floats with
// six decimals, as in "1.000000". Expected strings in tests must use the same form.
template <typename... T>
std::string Join(const char* name, T... values)
{
    std::string text = name;
    ((text += " " + std::to_string(values)), ...);
    return text;
}

// Params and Args are parenthesised lists, pasted in as the signature and the forwarded call; the
// remaining arguments are what gets logged and may differ from them. decltype takes the function
// type from the GL header without calling or linking the function. Forwarding has no null check,
// so a shim may be called only where the driver's own entry was loaded.
#define OLVEX_SHIM(name, Params, Args, ...) \
    void Shim_##name Params \
    { \
        s_Calls.push_back(Join(#name, ##__VA_ARGS__)); \
        reinterpret_cast<decltype(&::name)>(s_Real[kGles_##name]) Args; \
    }
// Some shims log less than they forward: glActiveTexture logs the unit, so GL_TEXTURE0 + 3 appears
// as 3, and the delete and generate calls log only the count, not the names.
OLVEX_SHIM(glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d), a, b, c, d)
OLVEX_SHIM(glBlendEquationSeparate, (GLenum a, GLenum b), (a, b), a, b)
OLVEX_SHIM(glBlendEquation, (GLenum a), (a), a)
OLVEX_SHIM(glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d), a, b, c, d)
OLVEX_SHIM(glEnable, (GLenum a), (a), a)
OLVEX_SHIM(glDisable, (GLenum a), (a), a)
OLVEX_SHIM(glPolygonOffset, (GLfloat a, GLfloat b), (a, b), a, b)
OLVEX_SHIM(glCullFace, (GLenum a), (a), a)
OLVEX_SHIM(glDepthFunc, (GLenum a), (a), a)
OLVEX_SHIM(glDepthMask, (GLboolean a), (a), a)
OLVEX_SHIM(glBindTexture, (GLenum a, GLuint b), (a, b), a, b)
OLVEX_SHIM(glActiveTexture, (GLenum a), (a), a - GL_TEXTURE0)
OLVEX_SHIM(glDeleteTextures, (GLsizei a, const GLuint* b), (a, b), a)
OLVEX_SHIM(glBindBuffer, (GLenum a, GLuint b), (a, b), a, b)
OLVEX_SHIM(glFrontFace, (GLenum a), (a), a)
OLVEX_SHIM(glBindBufferBase, (GLenum a, GLuint b, GLuint c), (a, b, c), a, b, c)
OLVEX_SHIM(glDeleteBuffers, (GLsizei a, const GLuint* b), (a, b), a)
OLVEX_SHIM(glBlitFramebuffer,
           (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask, GLenum filter),
           (a, b, c, d, e, f, g, h, mask, filter), a, b, c, d, e, f, g, h, mask, filter)
OLVEX_SHIM(glGenVertexArrays, (GLsizei a, GLuint* b), (a, b), a)
// The attachment list is logged too: which surfaces are invalidated is the point.
void Shim_glInvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    // The line reads target, count, then each attachment in the order passed.
    std::string text = Join("glInvalidateFramebuffer", target, count);
    for (GLsizei i = 0; i < count; ++i)
        text += " " + std::to_string(attachments[i]);
    s_Calls.push_back(text);
    reinterpret_cast<decltype(&::glInvalidateFramebuffer)>(s_Real[kGles_glInvalidateFramebuffer])(target, count,
                                                                                                 attachments);
}
OLVEX_SHIM(glMemoryBarrier, (GLbitfield a), (a), a)
OLVEX_SHIM(glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), a, b, c, d)
OLVEX_SHIM(glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), a, b, c, d)
OLVEX_SHIM(glClear, (GLbitfield a), (a), a)
OLVEX_SHIM(glGenerateMipmap, (GLenum a), (a), a)
OLVEX_SHIM(glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h),
           (a, b, c, d, e, f, g, h), a, b, c, d, e, f, g, h)
OLVEX_SHIM(glDispatchCompute, (GLuint a, GLuint b, GLuint c), (a, b, c), a, b, c)
// Draws are recorded only: without bound buffers the driver would read the offsets as pointers.
#define OLVEX_RECORD_ONLY(name, Params, ...) \
    void Shim_##name Params { s_Calls.push_back(Join(#name, ##__VA_ARGS__)); }
OLVEX_RECORD_ONLY(glDrawArrays, (GLenum a, GLint b, GLsizei c), a, b, c)
// Desktop-only: an ES context may have no such entry point.
OLVEX_RECORD_ONLY(glDrawBuffer, (GLenum a), a)
OLVEX_RECORD_ONLY(glDrawArraysInstanced, (GLenum a, GLint b, GLsizei c, GLsizei d), a, b, c, d)
// An indexed draw with an index buffer bound is safe to forward (the blit program draws so).
void Shim_glDrawElements(GLenum a, GLsizei b, GLenum c, const void* d)
{
    // Logged before the binding is checked, so the draw appears in s_Calls whether or not it is
    // forwarded. The offset is written as a plain integer.
    s_Calls.push_back(Join("glDrawElements", a, b, c, reinterpret_cast<uintptr_t>(d)));
    GLint indexBuffer = 0;
    // Asks the driver directly through s_Real, as a free function has no GlesApi at hand. The
    // element buffer binding belongs to the bound vertex array object, so the answer follows that
    // object.
    reinterpret_cast<decltype(&::glGetIntegerv)>(s_Real[kGles_glGetIntegerv])(GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                                                              &indexBuffer);
    if (indexBuffer != 0)
        reinterpret_cast<decltype(&::glDrawElements)>(s_Real[kGles_glDrawElements])(a, b, c, d);
}
OLVEX_RECORD_ONLY(glDrawElementsBaseVertex, (GLenum a, GLsizei b, GLenum c, const void* d, GLint e), a, b, c,
                  reinterpret_cast<uintptr_t>(d), e)
#undef OLVEX_RECORD_ONLY
#undef OLVEX_SHIM

struct Shim
{
    // Each entry carries its own slot, so the order of the table below does not matter.
    GlesEntryPoint slot;
    void* function;
};
// A shim takes effect only if it is listed here; slots that are not listed keep calling the driver
// and leave no line in the log. The casts drop the types, so pairing a slot with the wrong
// function would still compile.
const Shim kShims[] = {
    {kGles_glBlendFuncSeparate, reinterpret_cast<void*>(&Shim_glBlendFuncSeparate)},
    {kGles_glBlendEquationSeparate, reinterpret_cast<void*>(&Shim_glBlendEquationSeparate)},
    {kGles_glBlendEquation, reinterpret_cast<void*>(&Shim_glBlendEquation)},
    {kGles_glColorMask, reinterpret_cast<void*>(&Shim_glColorMask)},
    {kGles_glEnable, reinterpret_cast<void*>(&Shim_glEnable)},
    {kGles_glDisable, reinterpret_cast<void*>(&Shim_glDisable)},
    {kGles_glPolygonOffset, reinterpret_cast<void*>(&Shim_glPolygonOffset)},
    {kGles_glCullFace, reinterpret_cast<void*>(&Shim_glCullFace)},
    {kGles_glDepthFunc, reinterpret_cast<void*>(&Shim_glDepthFunc)},
    {kGles_glDepthMask, reinterpret_cast<void*>(&Shim_glDepthMask)},
    {kGles_glBindTexture, reinterpret_cast<void*>(&Shim_glBindTexture)},
    {kGles_glActiveTexture, reinterpret_cast<void*>(&Shim_glActiveTexture)},
    {kGles_glDeleteTextures, reinterpret_cast<void*>(&Shim_glDeleteTextures)},
    {kGles_glBindBuffer, reinterpret_cast<void*>(&Shim_glBindBuffer)},
    {kGles_glFrontFace, reinterpret_cast<void*>(&Shim_glFrontFace)},
    {kGles_glBindBufferBase, reinterpret_cast<void*>(&Shim_glBindBufferBase)},
    {kGles_glDeleteBuffers, reinterpret_cast<void*>(&Shim_glDeleteBuffers)},
    {kGles_glBlitFramebuffer, reinterpret_cast<void*>(&Shim_glBlitFramebuffer)},
    {kGles_glGenVertexArrays, reinterpret_cast<void*>(&Shim_glGenVertexArrays)},
    {kGles_glInvalidateFramebuffer, reinterpret_cast<void*>(&Shim_glInvalidateFramebuffer)},
    {kGles_glMemoryBarrier, reinterpret_cast<void*>(&Shim_glMemoryBarrier)},
    {kGles_glViewport, reinterpret_cast<void*>(&Shim_glViewport)},
    {kGles_glScissor, reinterpret_cast<void*>(&Shim_glScissor)},
    {kGles_glClear, reinterpret_cast<void*>(&Shim_glClear)},
    {kGles_glGenerateMipmap, reinterpret_cast<void*>(&Shim_glGenerateMipmap)},
    {kGles_glCopyTexSubImage2D, reinterpret_cast<void*>(&Shim_glCopyTexSubImage2D)},
    {kGles_glDispatchCompute, reinterpret_cast<void*>(&Shim_glDispatchCompute)},
    {kGles_glDrawArrays, reinterpret_cast<void*>(&Shim_glDrawArrays)},
    {kGles_glDrawBuffer, reinterpret_cast<void*>(&Shim_glDrawBuffer)},
    {kGles_glDrawArraysInstanced, reinterpret_cast<void*>(&Shim_glDrawArraysInstanced)},
    {kGles_glDrawElements, reinterpret_cast<void*>(&Shim_glDrawElements)},
    {kGles_glDrawElementsBaseVertex, reinterpret_cast<void*>(&Shim_glDrawElementsBaseVertex)},
};
} // namespace

// The table must already hold the driver's functions, as they are copied once, here. Scopes must
// not nest on one table: s_Real would then hold the shims themselves, and a forwarding shim would
// call itself without end.
ShimScope::ShimScope(GlesApi& api) : m_Api(api)
{
    // Two copies with two uses: m_Saved restores the table at the end, while s_Real is what the
    // shims can reach.
    std::memcpy(m_Saved, api.entryPoints, sizeof(m_Saved));
    std::memcpy(s_Real, api.entryPoints, sizeof(s_Real));
    // Must come after both copies, or they would capture the shims instead of the driver's
    // functions.
    for (const Shim& shim : kShims)
        api.entryPoints[shim.slot] = shim.function;
    // Each scope starts with an empty log. The destructor does not clear it, so the calls can
    // still be read after the scope has ended.
    s_Calls.clear();
}

ShimScope::~ShimScope()
{
    // Restores the whole table, so any other slot changed during the scope is reverted too. The
    // GlesApi is held by reference and must outlive the scope.
    std::memcpy(m_Api.entryPoints, m_Saved, sizeof(m_Saved));
}
} // namespace GlesTest

// Level 0 of a texture read back through a framebuffer as RGBA bytes.
std::vector<uint8_t> GlesTest::ReadTexture(GfxDeviceGLES& device, TextureID id, int width, int height)
{
    GlesApi& api = device.Api();
    const GlesTextureRecord* record = device.TextureRecord(id, 2, false);
    // Sized and zeroed up front, so a texture without a record still gives a full buffer: 4 by 4
    // pixels return 64 zero bytes. A caller cannot tell that from a texture that is really all
    // zero.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
    if (record == nullptr)
        return pixels;
    GLuint framebuffer = 0;
    GL_CALL(api, glGenFramebuffers)(1, &framebuffer);
    // Attaching and checking through GL_FRAMEBUFFER act on the draw binding, while glReadPixels
    // reads from the read binding, so the framebuffer has to be bound for both.
    api.BindFramebuffer(0, framebuffer);
    api.BindFramebuffer(1, framebuffer);
    GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    // A failed check does not return early, so the cleanup below still runs; glReadPixels then
    // raises a GL error and the pixels stay zero.
    EXPECT_EQ(GL_CALL(api, glCheckFramebufferStatus)(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Rows must be tightly packed to fit the vector. With an alignment of 8, a row 3 pixels wide
    // would grow from 12 to 16 bytes and run past the end. The setting stays at 1 after the call.
    GL_CALL(api, glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    // Rows arrive bottom first, as GL counts y upwards. No pixel pack buffer may be bound, or the
    // pointer would be taken as an offset into it.
    GL_CALL(api, glReadPixels)(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Leaves framebuffer 0 bound rather than whatever was bound before, so a caller that goes on
    // drawing must bind its own target again.
    api.BindFramebuffer(0, 0);
    api.BindFramebuffer(1, 0);
    api.DeleteFramebuffer(&framebuffer);
    return pixels;
}
