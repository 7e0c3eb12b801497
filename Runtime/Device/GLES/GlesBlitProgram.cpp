/*
 * Draws a texture over the current viewport with a program, a triangle and fixed render state
 * built once, and mirrors uniform blocks in CPU memory so that only changed ones are uploaded.
 * Create must succeed before a blit; BlitFullscreen and BlitRegion supply an offset and scale and
 * end in Blit, which leaves its program and render state set. For uniform blocks, Reserve comes
 * first, Find turns an id and size into an index, Write changes the shadow under that index, and
 * Commit passes it to GL before the draw.
 */
#include "Runtime/Device/GLES/GlesBlitProgram.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"

#include <GLES3/gl32.h>

#include <cstdio>
#include <cstring>

namespace
{
const char kVertexSource[] = "precision mediump float;attribute vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                             "varying vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                             "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The %s takes one of kColorExpressions. The longer one has 16 characters, so the 32 spare bytes
// in Create are enough for it.
const char kFragmentTemplate[] = "precision mediump float;varying vec2 texCoord;\nuniform sampler2D tex;\n"
                                 "void main()\n{\n    vec4 c = texture2D(tex, texCoord);\n    gl_FragColor = %s;\n}\n";
const char* const kColorExpressions[] = {"vec4(c.rgb, 1.0)", "c"};

// Each vertex is x, y, u, v. The triangle reaches 3 where u and v reach 2, so at the clip edge x =
// 1 the interpolated u is exactly 1 and the rest is clipped away.
const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kIndices[3] = {0, 1, 2};
} // namespace

bool GlesBlitProgram::Create(GfxDeviceGLES& device, int variant)
{
    if (m_Program != 0)
        return true;
    GlesApi& api = device.Api();
    char fragment[sizeof(kFragmentTemplate) + 32];
    std::snprintf(fragment, sizeof(fragment), kFragmentTemplate, kColorExpressions[variant == 0 ? 0 : 1]);
    uint32_t vertexShader = api.CreateShader(kGlesStageVertex, kVertexSource);
    uint32_t fragmentShader = api.CreateShader(kGlesStageFragment, fragment);
    m_Program = api.CreateProgram(vertexShader, 0, 0, 0, fragmentShader);
    // An attribute location takes effect at link time, so this must precede LinkProgram. Blit
    // feeds its vertices to location 0.
    GL_CALL(api, glBindAttribLocation)(m_Program, 0, "vertex");
    api.LinkProgram(m_Program);
    api.DeleteShader(&vertexShader);
    api.DeleteShader(&fragmentShader);
    m_TexLocation = GL_CALL(api, glGetUniformLocation)(m_Program, "tex");
    m_UVLocation = GL_CALL(api, glGetUniformLocation)(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        m_VertexBuffer = api.CreateBuffer(kGlesBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
        m_IndexBuffer = api.CreateBuffer(kGlesBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    m_Depth = device.MakeDepthStateObject(DepthDescription{0, kFuncDisabled});
    StencilDescription stencil = {};
    stencil.readMask = stencil.writeMask = 255;
    stencil.frontFunc = stencil.backFunc = kFuncAlways;
    m_Stencil = device.MakeStencilStateObject(stencil);
    // Source times one plus destination times zero: the blit replaces what the target held.
    BlendDescription blend = {};
    blend.writeMask = 15;
    blend.srcColor = blend.srcAlpha = kBlendOne;
    blend.dstColor = blend.dstAlpha = kBlendZero;
    m_Blend = device.MakeBlendStateObject(blend);
    RasterDescription raster = {};
    raster.cullMode = kCullOff;
    m_Raster = device.MakeRasterStateObject(raster);
    return m_Program != 0;
}

void GlesBlitProgram::Release(GlesApi& api)
{
    // The zero checks and the final reset let Release run twice, and let Create build everything
    // again afterwards.
    if (m_Program != 0)
        api.DeleteProgram(&m_Program);
    if (m_VertexBuffer != 0)
        api.DeleteBuffer(&m_VertexBuffer);
    if (m_IndexBuffer != 0)
        api.DeleteBuffer(&m_IndexBuffer);
    *this = GlesBlitProgram();
}

void GlesBlitProgram::BlitFullscreen(GfxDeviceGLES& device, TextureID textureId)
{
    const float whole[4] = {0, 0, 1, 1};
    Blit(device, textureId, whole);
}

void GlesBlitProgram::Blit(GfxDeviceGLES& device, TextureID textureId, const float uvOffsetAndScale[4])
{
    GlesApi& api = device.Api();
    api.UseProgram(m_Program, false);
    device.State().transformDirty = 7;
    api.SetVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, nullptr);
    api.BindElementArrayBuffer(m_IndexBuffer);
    // A texture without a record is drawn as name 0, not as whatever the unit held before.
    const GlesTextureRecord* record = device.TextureRecord(textureId, 2, false);
    api.BindTextureOnUnit(0, record != nullptr ? record->name : 0, 2);
    GL_CALL(api, glUniform1i)(m_TexLocation, 0);
    GL_CALL(api, glUniform4fv)(m_UVLocation, 1, uvOffsetAndScale);
    device.ApplyBlendStateObject(m_Blend);
    device.ApplyDepthStateObject(m_Depth);
    device.ApplyStencilStateObject(m_Stencil, 0);
    device.ApplyRasterStateObject(m_Raster);
    api.DrawElements(kTopologyTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

// Turns a texel rectangle into the shader's offset and scale. In a 200 x 100 source, x 50, y 25,
// width 100 and height 50 give 0.25, 0.25, 0.5, 0.5. The source sizes must not be zero.
void GlesBlitProgram::BlitRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, TextureID textureId, int x,
                                 int y, int width, int height, const GfxRect& destination)
{
    const float uv[4] = {static_cast<float>(x) / static_cast<float>(sourceWidth),
                         static_cast<float>(y) / static_cast<float>(sourceHeight),
                         static_cast<float>(width) / static_cast<float>(sourceWidth),
                         static_cast<float>(height) / static_cast<float>(sourceHeight)};
    // Read before the blit changes them. The scissor has to be off while drawing, or it would clip
    // the destination.
    const bool scissorOn = device.IsScissorRectOn();
    const GfxRect scissor = device.ReadScissorRect();
    const GfxRect viewport = device.ReadViewportRect();
    device.ApplyViewportRect(destination);
    device.DisableScissorRect();
    Blit(device, textureId, uv);
    device.ApplyViewportRect(viewport);
    if (scissorOn)
        device.ApplyScissorRect(scissor);
}

// ---- uniform buffers ----

void GlesUniformBufferCache::Reserve(GlesApi& api, int id, int size)
{
    // Id in the low 16 bits, size in the high 16: id 3 with size 64 gives 0x00400003. Both must
    // stay below 65536 to remain distinct.
    const uint32_t key = (static_cast<uint32_t>(id) & 0xFFFFu) | (static_cast<uint32_t>(size) << 16);
    for (uint32_t existing : m_Keys)
        if (existing == key)
            return;
    Entry entry;
    entry.shadow.assign(static_cast<size_t>(size), 0);
    entry.buffer = api.CreateBuffer(kGlesBufferUniform, static_cast<size_t>(size), nullptr, GL_DYNAMIC_DRAW);
    entry.binding = -1;
    entry.dirty = true;
    m_Entries.push_back(std::move(entry));
    m_Keys.push_back(key);
}

// The index stays valid until Clear, since entries are only appended. A negative bindingIndex
// looks up without changing the stored binding.
int GlesUniformBufferCache::Find(int id, int bindingIndex, int size)
{
    const uint32_t key = (static_cast<uint32_t>(id) & 0xFFFFu) | (static_cast<uint32_t>(size) << 16);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            if (bindingIndex >= 0)
                m_Entries[i].binding = static_cast<int16_t>(bindingIndex);
            return static_cast<int>(i);
        }
    return -1;
}

// The index must come from a successful Find. A range outside the shadow is dropped whole, and
// equal bytes leave the entry clean, which saves an upload.
void GlesUniformBufferCache::Write(int index, int offset, const void* data, int length)
{
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > entry.shadow.size())
        return;
    uint8_t* at = entry.shadow.data() + offset;
    if (std::memcmp(at, data, static_cast<size_t>(length)) == 0)
        return;
    std::memcpy(at, data, static_cast<size_t>(length));
    entry.dirty = true;
}

// Binding is repeated even for clean entries, because another program's blocks may have taken the
// same binding points since. An entry with binding -1 is uploaded but not bound.
void GlesUniformBufferCache::Commit(GlesApi& api)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
            api.BufferSubData(entry.buffer, kGlesBufferCopyWrite, 0, entry.shadow.size(), entry.shadow.data());
        if (entry.binding >= 0)
            api.BindUniformBufferBase(entry.binding, entry.buffer);
        entry.dirty = false;
    }
}

void GlesUniformBufferCache::Clear(GlesApi& api)
{
    for (Entry& entry : m_Entries)
        if (entry.buffer != 0)
            api.DeleteBuffer(&entry.buffer);
    m_Entries.clear();
    m_Keys.clear();
}
