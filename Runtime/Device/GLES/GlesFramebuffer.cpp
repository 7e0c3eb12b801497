#include "Runtime/Device/GLES/GlesFramebuffer.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>

namespace
{
bool Holds(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (setup.depth == surface)
        return true;
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

const RenderSurfaceGLES* AsGles(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}
} // namespace

bool RenderTargetSetupLess::operator()(const RenderTargetSetup& a, const RenderTargetSetup& b) const
{
    if (a.colorCount != b.colorCount)
        return static_cast<uint32_t>(a.colorCount) < static_cast<uint32_t>(b.colorCount);
    for (int i = 0; i < a.colorCount && i < 8; ++i)
        if (a.color[i] != b.color[i])
            return std::less<RenderSurfaceBase*>()(a.color[i], b.color[i]);
    if (a.depth != b.depth)
        return std::less<RenderSurfaceBase*>()(a.depth, b.depth);
    if (a.mipLevel != b.mipLevel)
        return static_cast<uint32_t>(a.mipLevel) < static_cast<uint32_t>(b.mipLevel);
    return a.cubeFace < b.cubeFace;
}

void FramebufferGLES::InitDefault(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t fbo)
{
    m_Default = RenderTargetSetup{};
    m_Default.color[0] = color;
    m_Default.depth = depth;
    m_Default.colorCount = 1;
    m_Default.cubeFace = -1;
    m_Cache[m_Default] = fbo;
    m_Pending = m_Bound = m_Default;
    m_PendingName = m_BoundName = fbo;
    m_Applied = true;
}

const RenderTargetSetup& FramebufferGLES::Which(int which) const
{
    return which == 0 ? m_Default : which == 1 ? m_Pending : m_Bound;
}

void FramebufferGLES::SelectSetup(int which, bool dontCare)
{
    RenderTargetSetup setup = Which(which);
    if (dontCare)
    {
        setup.colorLoadAction[0] = 2;
        setup.depthLoadAction = 2;
        if (setup.color[0] != nullptr)
            setup.color[0]->pendingLoadAction = 2;
        if (setup.depth != nullptr)
            setup.depth->pendingLoadAction = 2;
    }
    SetPendingSetup(setup);
}

void FramebufferGLES::DiscardStoredContents()
{
    uint32_t colorMask = 0;
    const int count = std::min(m_Bound.colorCount, 8);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* bound = m_Bound.color[i];
        if (bound == nullptr || m_Pending.color[i] == nullptr)
            continue;
        if (bound->pendingStoreAction == 1)
            colorMask |= 1u << i;
        bound->pendingStoreAction = 0;
    }
    bool depth = false;
    if (m_Bound.depth != nullptr && m_Pending.depth != nullptr)
    {
        depth = m_Bound.depth->pendingStoreAction == 1;
        m_Bound.depth->pendingStoreAction = 0;
    }
    Invalidate(colorMask, depth);
}

void FramebufferGLES::Invalidate(uint32_t colorMask, bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    GLenum attachments[10];
    int count = 0;
    const bool display = m_BoundName == 0;
    for (int i = 0; i < 8; ++i)
        if ((colorMask >> i) & 1)
            attachments[count++] = display ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depth)
    {
        attachments[count++] = display ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = display ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count == 0)
        return;
    // The attachments belong to the bound framebuffer, whatever a blit left bound meanwhile.
    GlesApi& api = m_Device.Api();
    api.BindFramebuffer(0, m_BoundName);
    GL_CALL(api, glInvalidateFramebuffer)(GL_FRAMEBUFFER, count, attachments);
}

void FramebufferGLES::MarkContentsUnneeded(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    bool requested = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < std::min(m_Pending.colorCount, 8); ++i)
            requested = requested || m_Pending.color[i] == surface;
    }
    else
        requested = m_Pending.depth == surface;
    surface->pendingStoreAction = requested && GetGraphicsCaps().gles.hasInvalidateFramebuffer ? 1 : 0;
    surface->pendingLoadAction = 2;
}

void FramebufferGLES::SetPendingSetup(const RenderTargetSetup& setup)
{
    DiscardStoredContents();
    m_Pending = setup;
    m_Applied = false;
    m_PendingName = FindOrCreateFramebuffer(m_Pending);
}

bool FramebufferGLES::BindSetup(int which)
{
    m_Bound = Which(which);
    m_BoundName = m_PendingName;
    GlesApi& api = m_Device.Api();
    const bool changed = api.BindFramebuffer(0, m_BoundName);
    if (changed && m_BoundName != 0 && GetGraphicsCaps().gles.hasMultipleDrawBuffers)
    {
        uint32_t buffers[8];
        const int count = std::min(m_Bound.colorCount, 8);
        for (int i = 0; i < count; ++i)
            buffers[i] = m_Bound.color[i] != nullptr && (m_Bound.color[i]->flags & kSurfaceFlagBackBuffer)
                             ? GL_NONE
                             : GL_COLOR_ATTACHMENT0 + i;
        if (count > 0)
            api.SetDrawBuffers(count, buffers);
    }
    return changed;
}

void FramebufferGLES::ApplyPendingTargets()
{
    if (m_Applied)
        return;
    if (BindSetup(1))
    {
        // A don't-care load on a fresh binding becomes a clear, so no old contents are loaded.
        RenderSurfaceBase* color = m_Bound.color[0];
        RenderSurfaceBase* depth = m_Bound.depth;
        const bool clearColor = color != nullptr && color->pendingLoadAction == 2;
        const bool clearDepth = depth != nullptr && depth->pendingLoadAction == 2;
        if ((clearColor || clearDepth) && GetGraphicsCaps().gles.isPowerVROrMali)
        {
            const float black[4] = {0, 0, 0, 1};
            m_Device.Api().Clear((clearColor ? GL_COLOR_BUFFER_BIT : 0) |
                                     (clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0),
                                 black, 1.0f, 0);
        }
        if (color != nullptr)
            color->pendingLoadAction = 0;
        if (depth != nullptr)
            depth->pendingLoadAction = 0;
    }
    m_Applied = true;
}

uint32_t FramebufferGLES::FindOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    auto found = m_Cache.find(setup);
    if (found != m_Cache.end())
        return found->second;
    GlesApi& api = m_Device.Api();
    GLuint name = 0;
    GL_CALL(api, glGenFramebuffers)(1, &name);
    const uint32_t previous = api.GetFramebufferBinding(0);
    api.BindFramebuffer(0, name);
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
    {
        const RenderSurfaceGLES* surface = AsGles(setup.color[i]);
        if (surface == nullptr)
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        const GlesTextureRecord* record =
            surface->textureId != 0 ? m_Device.TextureRecord(surface->textureId, surface->dimension, false) : nullptr;
        if (record != nullptr && record->name != 0 && surface->glFormat != 0)
        {
            const GLenum target = surface->dimension == 4
                                      ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubeFace, 0, 5)
                                      : GL_TEXTURE_2D;
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, attachment, target, record->name, setup.mipLevel);
        }
        else
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderbuffer);
    }
    if (const RenderSurfaceGLES* depth = AsGles(setup.depth))
    {
        const bool stencil = GetGraphicsCaps().gles.hasPackedDepthStencil &&
                             (depth->glFormat == 0x84F9 || depth->glFormat == 0x88F0 || depth->glFormat == 0x8CAD);
        const GlesTextureRecord* record =
            depth->textureId != 0 ? m_Device.TextureRecord(depth->textureId, 2, false) : nullptr;
        if (record != nullptr && record->name != 0)
        {
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record->name, 0);
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                                 stencil && GetGraphicsCaps().gles.hasRenderTargetStencil
                                                     ? record->name
                                                     : 0,
                                                 0);
        }
        else
        {
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                    depth->renderbuffer);
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                    stencil ? depth->renderbuffer : 0);
        }
    }
    api.BindFramebuffer(0, previous);
    m_Cache.emplace(setup, name);
    return name;
}

uint32_t FramebufferGLES::FramebufferForColor(RenderSurfaceBase* surface)
{
    RenderTargetSetup setup = {};
    setup.color[0] = surface;
    setup.colorCount = surface != nullptr ? 1 : 0;
    setup.cubeFace = -1;
    return FindOrCreateFramebuffer(setup);
}

void FramebufferGLES::ReleaseSurface(RenderSurfaceBase* surface, bool free)
{
    GlesApi& api = m_Device.Api();
    const uint32_t previous = api.GetFramebufferBinding(0);
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (!Holds(it->first, surface) || it->second == 0)
        {
            ++it;
            continue;
        }
        uint32_t name = it->second;
        api.BindFramebuffer(0, name);
        for (int i = 0; i < it->first.colorCount && i < 8; ++i)
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.depth != nullptr)
        {
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        api.BindFramebuffer(0, previous == name ? 0 : previous);
        api.DeleteFramebuffer(&name);
        it = m_Cache.erase(it);
    }
    const bool pending = Holds(m_Pending, surface);
    const bool bound = Holds(m_Bound, surface);
    if (pending)
    {
        OLVEX_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetPendingSetup(m_Default);
        if (bound)
        {
            BindSetup(1);
            m_Applied = true;
        }
    }
    else if (bound)
        BindSetup(1);
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles->textureId != 0)
        m_Device.DropTexture(gles->textureId);
    if (gles->renderbuffer != 0)
        api.DeleteRenderbuffer(&gles->renderbuffer);
    if (free)
        delete gles;
}

void FramebufferGLES::DeleteAll()
{
    GlesApi& api = m_Device.Api();
    for (auto& [setup, name] : m_Cache)
        if (name != 0)
        {
            uint32_t doomed = name;
            api.DeleteFramebuffer(&doomed);
        }
    m_Cache.clear();
}
