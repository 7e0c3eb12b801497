/*
 * Makes textures from BGRA pixel buffers and copies what was rendered into them back to memory, on
 * Metal or OpenGL ES. A cache is made for the rendering API selected at that moment and lists the
 * textures created through it; it does not own them or their buffers. Creating a texture uploads
 * the buffer's bytes, and from then on the two are separate copies until a flush reads the texture
 * back. Cache and texture may be released in either order, since each one's release breaks the
 * link to the other.
 */
#include "Classes/Olvex/Display/CVTextureCache.h"

#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/RenderingApiSelection.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

struct CVTextureCache
{
    // The API chosen when the cache was made. Upload and flush go by this field, while the getters
    // further down ask for the selected API again.
    bool metal = false;
    Mtl::DeviceRef device;
    void* glContext = nullptr;
    // Pointers that are not owned: a texture enters on successful creation and leaves in
    // ReleaseCoreVideoTexture.
    std::vector<CVTexture*> textures;
};

namespace
{
// GL_BGRA_EXT of the BGRA8888 texture-format extension.
constexpr GLenum kGlBgra = 0x80E1;
// CoreVideo's status for a missing device or context.
constexpr int kCVReturnInvalidArgument = -6661;

bool MetalSelected() { return AppShellRenderingApi() == kRenderingApiMetal; }

// Reads a GL texture's pixels back into its pixel buffer, BGRA top row first.
void ReadBackGles(CVTexture& texture)
{
    CVPixelBuffer& image = *texture.image;
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLuint framebuffer = 0;
    // A texture cannot be read directly in OpenGL ES, so it is attached to a temporary framebuffer
    // and read through that.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.glName, 0);
    std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4);
    // If the texture cannot be attached as a complete target, the pixel buffer keeps its old
    // contents.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL rows of the upload are the buffer's rows in memory order; swap red and blue back.
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            // i / 4 is the pixel number. For a width of 4 and rowBytes of 32, i = 24 is pixel 6:
            // row 1, column 2, written at 1 * 32 + 2 * 4 = 40. Using rowBytes keeps this right for
            // buffers with padded rows.
            uint8_t* out = image.bytes.data() + (i / 4 / image.width) * image.rowBytes + (i / 4 % image.width) * 4;
            out[0] = rgba[i + 2], out[1] = rgba[i + 1], out[2] = rgba[i], out[3] = rgba[i + 3];
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
}

void ReadBackMetal(CVTexture& texture)
{
    CVPixelBuffer& image = *texture.image;
    texture.metal->GetBytes(image.bytes.data(), image.rowBytes,
                            Mtl::Region{{0, 0, 0}, {uint32_t(image.width), uint32_t(image.height), 1}}, 0);
}
} // namespace

// Returns a cache the caller must release, or null after printing the status when there is no
// Metal device or no main-screen GL context.
CVTextureCache* CreateCoreVideoTextureCache()
{
    auto* cache = new CVTextureCache();
    cache->metal = MetalSelected();
    int status = 0;
    if (cache->metal)
    {
        cache->device = Mtl::CreateSystemDefaultDevice();
        status = cache->device != nullptr ? 0 : kCVReturnInvalidArgument;
    }
    else
    {
        cache->glContext = MainScreenContextGLES();
        status = cache->glContext != nullptr ? 0 : kCVReturnInvalidArgument;
    }
    if (status != 0)
    {
        // The same text for both APIs, as the shell has always printed it.
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreate: %d", status);
        delete cache;
        return nullptr;
    }
    return cache;
}

// Copies each listed texture into its pixel buffer. The buffer is reached through a plain pointer,
// so it must live as long as its texture can still be flushed. On OpenGL ES the context owning the
// names must be current.
void FlushCoreVideoTextureCache(CVTextureCache* cache)
{
    if (cache == nullptr)
        return;
    for (CVTexture* texture : cache->textures)
        if (texture->image != nullptr)
        {
            if (cache->metal && texture->metal != nullptr)
                ReadBackMetal(*texture);
            else if (!cache->metal && texture->glName != 0)
                ReadBackGles(*texture);
        }
}

void ReleaseCoreVideoTextureCache(CVTextureCache* cache)
{
    if (cache == nullptr)
        return;
    // Textures outlive their cache: clearing the back pointer keeps ReleaseCoreVideoTexture from
    // reaching into the deleted list.
    for (CVTexture* texture : cache->textures)
        texture->cache = nullptr;
    delete cache;
}

// Checks the arguments first, then uploads by the cache's API, and reports every failure at one
// place below. The size may be smaller than the image but not larger: asking for 64 x 64 from a 32
// x 32 buffer prints -6661 and gives null.
CVTexture* CreateTextureFromCoreVideoImage(CVTextureCache* cache, CVPixelBuffer* image, int width, int height)
{
    int status = cache == nullptr || image == nullptr || width <= 0 || height <= 0 || width > image->width ||
                         height > image->height
                     ? kCVReturnInvalidArgument
                     : 0;
    auto* texture = new CVTexture();
    if (status == 0 && cache->metal)
    {
        Mtl::TextureDescriptor d;
        d.width = uint32_t(width), d.height = uint32_t(height), d.pixelFormat = Mtl::kPixelFormatBGRA8Unorm;
        texture->metal = cache->device->NewTextureWithDescriptor(d);
        if (texture->metal == nullptr ||
            !texture->metal->ReplaceRegion(Mtl::Region{{0, 0, 0}, {uint32_t(width), uint32_t(height), 1}}, 0,
                                           image->bytes.data(), image->rowBytes))
            status = kCVReturnInvalidArgument;
    }
    else if (status == 0)
    {
        // Empties the error queue, so the check after the upload answers for these calls and not
        // for an earlier one.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &texture->glName);
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The BGRA upload of OpenGL ES takes BGRA as its internal format too.
        glTexImage2D(GL_TEXTURE_2D, 0, kGlBgra, width, height, 0, kGlBgra, GL_UNSIGNED_BYTE, image->bytes.data());
        // Puts back the binding found on entry, since other code on this context may rely on it.
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteTextures(1, &texture->glName);
            // The name is already deleted; zero marks the texture as having none.
            texture->glName = 0;
            status = kCVReturnInvalidArgument;
        }
    }
    if (status != 0)
    {
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", status);
        delete texture;
        return nullptr;
    }
    // Linked only after success, so a failed texture never appears in a cache's list.
    texture->cache = cache;
    texture->image = image;
    cache->textures.push_back(texture);
    return texture;
}

void ReleaseCoreVideoTexture(CVTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->cache != nullptr)
    {
        auto& list = texture->cache->textures;
        list.erase(std::remove(list.begin(), list.end(), texture), list.end());
    }
    // Zero for a Metal texture, whose reference is dropped by the delete instead.
    if (texture->glName != 0)
        glDeleteTextures(1, &texture->glName);
    delete texture;
}

uint32_t GetGLTextureFromCVTextureCache(const CVTexture* texture)
{
    OLVEX_ASSERT_MSG(!MetalSelected(), "OlvexSelectedRenderingAPI() != apiMetal");
    return texture != nullptr ? texture->glName : 0;
}

Mtl::TextureRef GetMetalTextureFromCVTextureCache(const CVTexture* texture)
{
    OLVEX_ASSERT_MSG(MetalSelected(), "OlvexSelectedRenderingAPI() == apiMetal");
    return texture != nullptr ? texture->metal : nullptr;
}

// On Metal the value is a borrowed pointer without a reference of its own, good only while
// something else holds the Metal texture.
uintptr_t GetTextureFromCoreVideoTexture(const CVTexture* texture)
{
    if (texture == nullptr)
        return 0;
    return MetalSelected() ? reinterpret_cast<uintptr_t>(texture->metal.get()) : uintptr_t(texture->glName);
}

CVPixelBuffer* CreateCoreVideoPixelBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* buffer = new CVPixelBuffer();
    buffer->width = width;
    buffer->height = height;
    // Rows are packed without padding: 3 x 2 pixels give 12 bytes a row and 24 in all, zeroed,
    // which is transparent black.
    buffer->rowBytes = size_t(width) * 4;
    buffer->bytes.assign(buffer->rowBytes * size_t(height), 0);
    return buffer;
}

void ReleaseCoreVideoPixelBuffer(CVPixelBuffer* buffer) { delete buffer; }

CVTexture* CreateCoreVideoRenderTexture(CVTextureCache* cache, int width, int height, CVPixelBuffer** pixelBuffer)
{
    CVPixelBuffer* buffer = CreateCoreVideoPixelBuffer(width, height);
    // Handed out before the texture is tried, so the caller has the buffer to release even when
    // the result is null. An invalid size gives a null buffer, which the texture call below
    // rejects and logs.
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromCoreVideoImage(cache, buffer, width, height);
}
