/*
 * Maps each distinct set of attachments to a framebuffer name and moves GL between them in two
 * stages. SetPendingSetup drops contents the old targets no longer need, resets the requested
 * viewport and scissor and looks up or builds the framebuffer; ApplyPendingTargets later binds it
 * through BindSetup, then settles don't-care loads and mip rebuilding. m_Applied says whether the
 * pending setup is the bound one, which lets viewport and scissor changes go straight to GL.
 * Releasing a surface removes the framebuffers that hold it, moves the pending and bound setups
 * off it, and only then frees its GL objects.
 */
#include "Runtime/Device/GLES/GlesFramebuffer.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>

namespace
{
// Compares bare pointers in the depth slot and in the colour slots below colorCount; a pointer
// left in a higher slot does not count. A null surface matches a setup that has no depth.
bool Holds(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (setup.depth == surface)
        return true;
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

// A named object because SetDrawBuffers takes a pointer to its list.
const uint32_t kNone = GL_NONE;

// Takes the requested rectangle as applied; true when GL must hear of it.
bool ApplyRect(const GfxRect& requested, GfxRect& applied)
{
    // Equal rectangles cost no GL call. That holds only while the applied copy matches GL, so code
    // that changes the rectangle behind this class must be followed by RestoreBinding or
    // ForgetAppliedState.
    if (requested == applied)
        return false;
    applied = requested;
    return true;
}

// The cast is unchecked: surfaces handed to this class must really be RenderSurfaceGLES. Null
// stays null, so callers can test the result.
const RenderSurfaceGLES* AsGles(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}
} // namespace

// Decides which setups share a framebuffer: two that sort neither before nor after each other are
// one key. Load actions are left out, so a don't-care copy made by SelectSetup finds the
// framebuffer already built. std::less is used because plain < gives no guaranteed order for
// unrelated pointers.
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
    // Compared as signed, so -1 (no face) sorts before face 0 and is a key of its own, although
    // FindOrCreateFramebuffer attaches face 0 of a cube for both.
    return a.cubeFace < b.cubeFace;
}

// Both pointers must be non-null and stay valid afterwards: the records are rewritten in place and
// their addresses are kept as the default surfaces.
void FramebufferGLES::InitDefault(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, uint32_t fbo)
{
    // The display's own records keep the size the platform reported; everything else resets.
    for (RenderSurfaceGLES* surface : {color, depth})
    {
        const int32_t width = surface->width, height = surface->height;
        *surface = RenderSurfaceGLES{};
        surface->width = width;
        surface->height = height;
        surface->samples = surface->volumeDepth = 1;
        surface->dimension = 2;
        surface->stencil = 1;
    }
    color->colorSurface = 1;
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    BuildDefaultSetup(fbo);
    // The default counts as pending and bound without a GL call. Clearing m_Applied below makes
    // the next ApplyPendingTargets do the real bind.
    m_Pending = m_Bound = m_Default;
    m_PendingName = m_BoundName = fbo;
    m_RequestedViewport = m_RequestedScissor = GfxRect{0, 0, color->width, color->height};
    m_Applied = false;
}

void FramebufferGLES::BuildDefaultSetup(uint32_t fbo)
{
    m_Default = RenderTargetSetup{};
    m_Default.color[0] = m_DefaultColor;
    m_Default.depth = m_DefaultDepth;
    m_Default.colorCount = 1;
    m_Default.cubeFace = -1;
    // Assignment through the index replaces the name if the key exists. The key is made of surface
    // addresses, so a second call with the same records and another fbo re-points the entry
    // instead of adding one.
    m_Cache[m_Default] = fbo;
}

void FramebufferGLES::SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t fbo)
{
    // The contents are copied into the records given to InitDefault, so setups and cache keys
    // holding their addresses stay valid. Before InitDefault there is nothing to copy into and the
    // call does nothing.
    if (m_DefaultColor == nullptr || m_DefaultDepth == nullptr)
        return;
    *m_DefaultColor = color;
    *m_DefaultDepth = depth;
    BuildDefaultSetup(fbo);
}

const RenderTargetSetup& FramebufferGLES::Which(int which) const
{
    return which == 0 ? m_Default : which == 1 ? m_Pending : m_Bound;
}

void FramebufferGLES::SelectSetup(int which, bool dontCare)
{
    // A copy, so that the load actions set below do not leak into the stored setup it came from.
    RenderTargetSetup setup = Which(which);
    if (dontCare)
    {
        // The surfaces are marked as well as the setup, because ApplyPendingTargets decides from
        // the surfaces' pendingLoadAction. It looks at the first colour slot and depth, the same
        // two marked here.
        setup.colorLoadAction[0] = 2;
        setup.depthLoadAction = 2;
        if (setup.color[0] != nullptr)
            setup.color[0]->pendingLoadAction = 2;
        if (setup.depth != nullptr)
            setup.depth->pendingLoadAction = 2;
    }
    SetPendingSetup(setup);
}

// Reads both m_Bound and the old m_Pending, so it has to run before either is replaced. A slot
// counts only when both setups fill it.
void FramebufferGLES::DiscardStoredContents()
{
    uint32_t colorMask = 0;
    const int count = std::min(m_Bound.colorCount, 8);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* bound = m_Bound.color[i];
        if (bound == nullptr || m_Pending.color[i] == nullptr)
            continue;
        // Bit i stands for colour slot i: requests on slots 0 and 2 give mask 5. The action is
        // reset after reading, so one request discards once.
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
    // Room for the largest case: eight colour attachments plus depth and stencil.
    GLenum attachments[10];
    int count = 0;
    // GL names the buffers of framebuffer 0 differently from the attachments of a framebuffer
    // object, and rejects one kind of name on the other. Mask 5 on an object gives colour
    // attachments 0 and 2.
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
    // The request to discard is only useful for a surface that is about to be a target, so the
    // slots of the pending setup are searched: colour slots for a colour surface, the depth slot
    // for the rest.
    bool requested = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < std::min(m_Pending.colorCount, 8); ++i)
            requested = requested || m_Pending.color[i] == surface;
    }
    else
        requested = m_Pending.depth == surface;
    // Store action 1 is what DiscardStoredContents turns into an invalidate. In the other cases 0
    // is written, which also cancels an earlier request.
    surface->pendingStoreAction = requested && GetGraphicsCaps().gles.hasInvalidateFramebuffer ? 1 : 0;
    surface->pendingLoadAction = 2;
}

void FramebufferGLES::SetPendingSetup(const RenderTargetSetup& setup)
{
    // Must come first: it needs the old pending setup, which the next line overwrites.
    DiscardStoredContents();
    m_Pending = setup;
    m_Applied = false;
    // A depth-only setup takes its size from the depth surface (none at all: 0 x 0).
    const RenderSurfaceBase* sized = m_Pending.colorCount > 0 && m_Pending.color[0] != nullptr ? m_Pending.color[0]
                                                                                              : m_Pending.depth;
    const GfxRect full = sized != nullptr ? GfxRect{0, 0, sized->width, sized->height} : GfxRect{};
    // Each new setup falls back to the whole surface, for example {0, 0, 512, 256} for a 512 x 256
    // target. A caller wanting a smaller rectangle has to set it after this call.
    m_RequestedViewport = m_RequestedScissor = full;
    // Any building happens here and only the binding waits; the lookup puts GL's binding back as
    // it was.
    m_PendingName = FindOrCreateFramebuffer(m_Pending);
}

// The name comes from m_PendingName, which belongs to setup 1, the value passed by the calls in
// this class. Returns whether GL's binding really changed.
bool FramebufferGLES::BindSetup(int which)
{
    m_Bound = Which(which);
    m_BoundName = m_PendingName;
    GlesApi& api = m_Device.Api();
    const bool changed = api.BindFramebuffer(0, m_BoundName);
    // The draw buffer list is stored in the framebuffer object, and attachment names are not valid
    // for framebuffer 0. A placeholder becomes GL_NONE but keeps its position, since GL ES wants
    // entry i to be attachment i or none: with the second of three a placeholder, the list is
    // attachment 0, none, attachment 2.
    if (changed && m_BoundName != 0 && GetGraphicsCaps().gles.hasMultipleDrawBuffers)
    {
        uint32_t buffers[8];
        const int count = std::min(m_Bound.colorCount, 8);
        for (int i = 0; i < count; ++i)
            buffers[i] = IsPlaceholderSurface(m_Bound.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        if (count > 0)
            api.SetDrawBuffers(count, buffers);
    }
    // Done even when the binding did not change, because the same framebuffer may now be wanted
    // with another rectangle. ApplyRect filters out repeats.
    ApplyViewport();
    ApplyScissor();
    return changed;
}

void FramebufferGLES::ApplyViewport()
{
    if (ApplyRect(m_RequestedViewport, m_AppliedViewport))
        GL_CALL(m_Device.Api(), glViewport)(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width,
                                            m_AppliedViewport.height);
}

void FramebufferGLES::ApplyScissor()
{
    if (ApplyRect(m_RequestedScissor, m_AppliedScissor))
        GL_CALL(m_Device.Api(), glScissor)(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width,
                                           m_AppliedScissor.height);
}

void FramebufferGLES::SetViewport(const GfxRect& rect)
{
    m_RequestedViewport = rect;
    // Until the pending setup is bound, GL still has the previous target, so the rectangle is only
    // stored and BindSetup issues it.
    if (m_Applied)
        ApplyViewport();
}

void FramebufferGLES::SetScissor(const GfxRect& rect)
{
    m_RequestedScissor = rect;
    if (m_Applied)
        ApplyScissor();
}

void FramebufferGLES::RestoreBinding()
{
    m_Device.Api().BindFramebuffer(0, m_BoundName);
    // Sent without ApplyRect: the applied copy still holds the value from before the copy, so a
    // comparison would find no difference and skip the call. The scissor rectangle is not sent
    // again here.
    const GfxRect& r = m_AppliedViewport;
    GL_CALL(m_Device.Api(), glViewport)(r.x, r.y, r.width, r.height);
}

void FramebufferGLES::ForgetAppliedState()
{
    // An empty applied rectangle differs from any real request, so the next one reaches GL.
    m_AppliedViewport = m_AppliedScissor = GfxRect{};
    m_Applied = false;
}

void FramebufferGLES::ApplyPendingTargets()
{
    if (m_Applied)
        return;
    // Read before BindSetup overwrites m_Bound; the mip rebuild below is for the surface being
    // left.
    RenderSurfaceBase* previous = m_Bound.color[0];
    // With the framebuffer unchanged no new load takes place and rendering into the old target has
    // not ended, so all of this is skipped.
    if (BindSetup(1))
    {
        // A don't-care load on a fresh binding is dropped (tilers that can invalidate) or cleared,
        // so the old contents are never loaded.
        RenderSurfaceBase* color = m_Bound.color[0];
        RenderSurfaceBase* depth = m_Bound.depth;
        const bool colorUnneeded = color != nullptr && color->pendingLoadAction == 2;
        const bool depthUnneeded = depth != nullptr && depth->pendingLoadAction == 2;
        if (colorUnneeded || depthUnneeded)
        {
            const GlesCaps& gles = GetGraphicsCaps().gles;
            if (gles.isAdrenoCopy)
                Invalidate(colorUnneeded ? 1u : 0u, depthUnneeded);
            if (gles.isPowerVROrMali)
            {
                const float black[4] = {0, 0, 0, 1};
                // Calls ClearWithState directly because Clear would enter this method again while
                // m_Applied is still false. Stencil follows depth, as the two share one load
                // action.
                ClearWithState(colorUnneeded, depthUnneeded, depthUnneeded, black, 0, 1.0f);
            }
            // The request is used up whether or not a branch above acted on it; otherwise a later
            // bind would throw away what is drawn from now on.
            if (color != nullptr)
                color->pendingLoadAction = 0;
            if (depth != nullptr)
                depth->pendingLoadAction = 0;
        }
        // A target that asks for it gets its mip chain rebuilt once rendering into it ends.
        if (previous != nullptr && (previous->flags & kSurfaceFlagAutoMips) &&
            (previous->flags & kSurfaceFlagMips) && previous->textureId != 0)
        {
            // Comes after the switch, when the old target's contents are finished. A texture
            // without a record is left alone.
            if (const GlesTextureRecord* record = m_Device.TextureRecord(previous->textureId, 2, false))
                m_Device.Api().GenerateMipmap(record->name, record->dimension);
        }
    }
    m_Applied = true;
}

uint32_t FramebufferGLES::FindOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    auto found = m_Cache.find(setup);
    // Tests the iterator and not the name, because 0 is a valid cached result: the default
    // framebuffer.
    if (found != m_Cache.end())
        return found->second;
    GlesApi& api = m_Device.Api();
    const GlesCaps& gles = GetGraphicsCaps().gles;
    GLuint name = 0;
    GL_CALL(api, glGenFramebuffers)(1, &name);
    // Attachments go to the bound framebuffer, so the new object is bound while it is filled and
    // the former binding is restored before returning.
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
        // A surface without a usable texture falls through to its renderbuffer. If that is 0 too,
        // the slot stays empty.
        if (record != nullptr && record->name != 0 && surface->glFormat != 0)
        {
            // The face is an offset from the positive X target: 3 selects negative Y, and -1 is
            // clamped to 0, positive X. In the multisample branch the extension keeps the samples
            // to itself and resolves into the ordinary single-sample texture.
            if (surface->dimension == 4)
                GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, attachment,
                                                     GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubeFace, 0, 5),
                                                     record->name, setup.mipLevel);
            else if (surface->samples >= 2 && gles.hasMultisampledRenderToTexture)
                GL_CALL_T(api, glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)(
                    GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, record->name, setup.mipLevel, surface->samples);
            else
                GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, record->name,
                                                     setup.mipLevel);
        }
        else
        {
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderbuffer);
            if (surface->renderbuffer == 0 && gles.desktopVendorWorkaround)
                api.SetDrawBuffers(1, &kNone);
        }
    }
    if (const RenderSurfaceGLES* depth = AsGles(setup.depth))
    {
        // These formats hold depth and stencil in one object, so the same name can be attached to
        // both points. For other formats the stencil point gets 0, which means nothing attached.
        const bool stencil = gles.hasPackedDepthStencil &&
                             (depth->glFormat == 0x84F9 || depth->glFormat == 0x88F0 || depth->glFormat == 0x8CAD);
        const GlesTextureRecord* record =
            depth->textureId != 0 ? m_Device.TextureRecord(depth->textureId, 2, false) : nullptr;
        if (record != nullptr && record->name != 0)
        {
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record->name, 0);
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                                 stencil && gles.hasRenderTargetStencil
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
    // A new framebuffer object draws to colour attachment 0 by default, even with no colour
    // attached; drivers with this flag are told explicitly that there is none.
    if (setup.colorCount == 0 && gles.desktopVendorWorkaround)
        api.SetDrawBuffers(1, &kNone);
    if (gles.hasDebugLabel)
        LabelFramebuffer(name, setup);
    api.BindFramebuffer(0, previous);
    m_Cache.emplace(setup, name);
    return name;
}

void FramebufferGLES::LabelFramebuffer(uint32_t name, const RenderTargetSetup& setup)
{
    // The FBO is named after its attachments when they all carry one name.
    GlesApi& api = m_Device.Api();
    char agreed[128] = {};
    bool any = false;
    // The first label seen becomes the reference and each later one must equal it. Two attachments
    // called "Shadow" give the framebuffer that name; "Shadow" and "Main" leave it without a
    // label.
    const auto agrees = [&](const RenderSurfaceGLES* surface) {
        char label[128] = {};
        int length = 0;
        const GlesTextureRecord* record =
            surface->textureId != 0 ? m_Device.TextureRecord(surface->textureId, surface->dimension, false) : nullptr;
        if (record != nullptr && record->name != 0)
            api.GetObjectLabel(8, record->name, sizeof(label), &length, label);
        else if (surface->renderbuffer != 0)
            api.GetObjectLabel(9, surface->renderbuffer, sizeof(label), &length, label);
        // Guarantees an end for strcmp even when a long label fills the buffer.
        label[sizeof(label) - 1] = 0;
        if (!any)
        {
            std::memcpy(agreed, label, sizeof(agreed));
            any = true;
            return true;
        }
        return std::strcmp(agreed, label) == 0;
    };
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
    {
        const RenderSurfaceGLES* surface = AsGles(setup.color[i]);
        // Placeholders are passed over, since they have no GL object whose label could be
        // compared.
        if (surface != nullptr && !IsPlaceholderSurface(surface) && !agrees(surface))
            return;
    }
    if (setup.depth != nullptr && !agrees(AsGles(setup.depth)))
        return;
    if (any)
        api.SetObjectLabel(10, name, 0, agreed);
}

uint32_t FramebufferGLES::FramebufferForColor(RenderSurfaceBase* surface)
{
    // The display's colour lives in the display's framebuffer; a framebuffer of its own would
    // attach nothing.
    if (surface != nullptr && surface == m_DefaultColor)
        return FindOrCreateFramebuffer(m_Default);
    // The other fields are fixed (mip 0, no face), so repeated calls for one surface reach the
    // same cache entry.
    RenderTargetSetup setup = {};
    setup.color[0] = surface;
    setup.colorCount = surface != nullptr ? 1 : 0;
    setup.cubeFace = -1;
    return FindOrCreateFramebuffer(setup);
}

uint32_t FramebufferGLES::FramebufferForDepth(RenderSurfaceBase* surface)
{
    // With null this is the same empty key FramebufferForColor builds for null, so both share one
    // framebuffer without attachments.
    RenderTargetSetup setup = {};
    setup.depth = surface;
    setup.cubeFace = -1;
    return FindOrCreateFramebuffer(setup);
}

void FramebufferGLES::ReleaseSurface(RenderSurfaceBase* surface, bool free)
{
    GlesApi& api = m_Device.Api();
    const uint32_t previous = api.GetFramebufferBinding(0);
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        // Name 0 belongs to the window system and cannot be deleted, so its entry stays.
        if (!Holds(it->first, surface) || it->second == 0)
        {
            ++it;
            continue;
        }
        uint32_t name = it->second;
        api.BindFramebuffer(0, name);
        // Attaching texture 0 empties a slot whether a texture or a renderbuffer was in it.
        for (int i = 0; i < it->first.colorCount && i < 8; ++i)
            GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.depth != nullptr)
        {
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            GL_CALL(api, glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // The saved binding is put back, unless it is the object about to be deleted; then 0 is
        // bound, so no dead name stays current.
        api.BindFramebuffer(0, previous == name ? 0 : previous);
        api.DeleteFramebuffer(&name);
        it = m_Cache.erase(it);
    }
    // Both answers are taken before the switch below, which replaces m_Pending and can replace
    // m_Bound.
    const bool pending = Holds(m_Pending, surface);
    const bool bound = Holds(m_Bound, surface);
    if (pending)
    {
        OLVEX_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // The surface record must still exist here: SetPendingSetup reads and resets store actions
        // through m_Bound, which may point at it. That is why deletion comes last.
        SetPendingSetup(m_Default);
        if (bound)
        {
            // Binds at once instead of waiting for the next draw, so that m_Bound no longer refers
            // to the surface when it is freed.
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

void FramebufferGLES::ForgetOutsideSurface(const RenderSurfaceBase* surface)
{
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
        it = Holds(it->first, surface) ? m_Cache.erase(it) : std::next(it);
    if (Holds(m_Pending, surface) || Holds(m_Bound, surface))
    {
        // This still follows the pointers in m_Bound, so the surface must be alive during the
        // call. m_Bound is emptied afterwards, and the next ApplyPendingTargets binds the default.
        SetPendingSetup(m_Default);
        m_Bound = RenderTargetSetup{};
        m_BoundName = 0;
        m_Applied = false;
    }
}

void FramebufferGLES::ForgetAll()
{
    // Forgetting name 0 would make the next frame build an object for the display's records.
    const auto found = m_Cache.find(m_Default);
    const bool defaultOnDrawable = found != m_Cache.end() && found->second == 0;
    m_Cache.clear();
    if (defaultOnDrawable)
        m_Cache[m_Default] = 0;
    // Its names died with the context; the next copy builds the program again.
    m_CopyBlit = GlesBlitProgram();
}

void FramebufferGLES::DeleteAll()
{
    // Unlike ForgetAll this makes GL calls, so the context has to be current. Name 0 is skipped
    // because it is not an object of this class.
    GlesApi& api = m_Device.Api();
    m_CopyBlit.Release(api);
    for (auto& [setup, name] : m_Cache)
        if (name != 0)
        {
            uint32_t doomed = name;
            api.DeleteFramebuffer(&doomed);
        }
    m_Cache.clear();
}

void FramebufferGLES::Clear(int flags, const float* color, int stencil, float depth)
{
    RenderSurfaceBase* boundColor = m_Bound.color[0];
    RenderSurfaceBase* boundDepth = m_Bound.depth;
    const RenderSurfaceBase* pendingColor = m_Pending.color[0];
    // Clearing the whole target makes a don't-care clear at binding redundant.
    if (GetGraphicsCaps().gles.isPowerVROrMali && pendingColor != nullptr &&
        m_RequestedViewport == GfxRect{0, 0, pendingColor->width, pendingColor->height})
    {
        if (boundColor != nullptr)
            boundColor->pendingLoadAction = 0;
        if (boundDepth != nullptr)
            boundDepth->pendingLoadAction = 0;
    }
    // Binding can replace m_Bound, so the surfaces to clear are read again below instead of
    // reusing the pointers taken above.
    ApplyPendingTargets();
    const RenderSurfaceGLES* colorSurface = AsGles(m_Bound.color[0]);
    const RenderSurfaceGLES* depthSurface = AsGles(m_Bound.depth);
    const bool clearColor = (flags & 1) && colorSurface != nullptr && !IsPlaceholderSurface(colorSurface);
    // A missing or placeholder surface just drops its part: flags 7 on a depth-only setup clear
    // depth and, if present, stencil.
    const bool depthUsable = depthSurface != nullptr && !IsPlaceholderSurface(depthSurface);
    const bool clearDepth = (flags & 2) && depthUsable;
    const uint32_t format = depthUsable ? depthSurface->glFormat : 0;
    const bool clearStencil = (flags & 4) && depthUsable &&
                              (depthSurface->stencil || format == 0x84F9 || format == 0x84FA || format == 0x88F0 ||
                               format == 0x8CAD);
    static const float kBlack[4] = {0, 0, 0, 0};
    ClearWithState(clearColor, clearDepth, clearStencil, color != nullptr ? color : kBlack, stencil, depth);
}

void FramebufferGLES::ClearWithState(bool color, bool depth, bool stencil, const float* rgba, int stencilValue,
                                     float depthValue)
{
    // GL clears obey the write masks, so each requested buffer first gets its mask opened. This
    // goes through the device's state objects to keep its tracked state in step with GL, and the
    // opened state stays current on return.
    GlesDeviceState& state = m_Device.State();
    uint32_t bits = 0;
    if (color)
    {
        // Masked channels would stay uncleared: the clear writes all four.
        BlendDescription all = {};
        std::memcpy(&all, &state.currentBlendState->description, 12);
        // 15 is 1 + 2 + 4 + 8, one bit for each colour channel. The other blend settings come from
        // the current state, which must not be null here.
        all.writeMask = 15;
        m_Device.ApplyBlendStateObject(m_Device.MakeBlendStateObject(all));
        bits |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasCoverageSample)
            bits |= 0x8000;
    }
    if (depth)
    {
        // Depth writes are switched on only if they are off or no state is set, and the current
        // compare function is kept.
        const GlesDepthObject* current = state.currentDepthState;
        if (current == nullptr || current->write == 0)
            m_Device.ApplyDepthStateObject(m_Device.MakeDepthStateObject(
                DepthDescription{1, current != nullptr ? current->func : static_cast<uint8_t>(kFuncDisabled)}));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        const GlesStencilObject* current = state.currentStencilState;
        // 255 opens all eight stencil bits. The reference value is passed on unchanged.
        if (current != nullptr && current->description.writeMask != 255)
        {
            StencilDescription all = current->description;
            all.writeMask = 255;
            m_Device.ApplyStencilStateObject(m_Device.MakeStencilStateObject(all), state.stencilRef);
        }
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // With nothing left to clear, no GL call is made.
    if (bits != 0)
        m_Device.Api().Clear(bits, rgba, depthValue, stencilValue);
}
