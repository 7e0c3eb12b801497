/*
 * Finds, opens and reads one precomputed GI file per loader call and hands the finished object to
 * the caller. A loader builds the name from hash and kind, opens the file with the archive
 * fallback, then runs a kit or engine reader over a stream that lives only for that read. The
 * stream keeps one window for both reading and writing, with a flag that says whether its bytes
 * still have to go out. Objects come from two allocators, so an object must go back to the one it
 * came from.
 */
#include "Runtime/Lighting/GI/GIFiles.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/PathUtility.h"

#include <cstdint>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------- stream

OlvexGeoStream::~OlvexGeoStream() { Flush(); }

// Only a window with written bytes goes out; one that holds just read bytes is left as it is,
// still usable. After an attempt the window is emptied whatever the result, so the destructor does
// not write failed bytes a second time, and the failure stays visible in IsOk.
bool OlvexGeoStream::Flush()
{
    if (!m_WindowWritten || m_WindowFill == 0)
        return true;
    uint64_t written = 0;
    const bool ok = m_Accessor->WriteAt(m_WindowStart, m_WindowFill, m_Window, &written) && written == m_WindowFill;
    m_WindowFill = 0;
    m_WindowWritten = false;
    if (!ok)
        m_Ok = false;
    return ok;
}

bool OlvexGeoStream::TransferFits(uint64_t n)
{
    // A position set past any file cannot be read or written (and must not wrap the window test).
    if (m_Position <= UINT64_MAX - n)
        return true;
    m_Ok = false;
    return false;
}

size_t OlvexGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t n = static_cast<uint64_t>(elementSize) * count;
    if (n == 0 || !TransferFits(n))
        return 0;
    const uint64_t p = m_Position;
    auto inWindow = [&] { return p >= m_WindowStart && p + n <= m_WindowStart + m_WindowFill; };
    if (!inWindow())
    {
        // The window is filled from a multiple of 4,096, and only when the request ends within it.
        // 100 bytes at 5,000 load the window from 4,096; 10 bytes at 4,090 would cross into the
        // next one and are read directly into the destination.
        const uint64_t base = p - p % kWindowSize;
        if (p + n <= base + kWindowSize)
        {
            // Written bytes in the window go out before it is refilled.
            if (!Flush())
                return 0;
            uint64_t delivered = 0;
            if (!m_Accessor->ReadAt(base, kWindowSize, m_Window, &delivered))
            {
                m_WindowFill = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = base;
            m_WindowFill = delivered;
        }
    }
    // Tested again because a refill near the end of the file may deliver too little. With a file
    // of 4,100 bytes, 8 bytes at 4,096 find only 4 in the window, so the direct read below runs,
    // comes up short as well, clears the ok flag and returns the whole elements delivered: 1 for
    // 4-byte elements, 0 for an 8-byte one.
    if (inWindow())
    {
        std::memcpy(destination, m_Window + (p - m_WindowStart), static_cast<size_t>(n));
    }
    else
    {
        uint64_t delivered = 0;
        const bool read = m_Accessor->ReadAt(p, n, destination, &delivered);
        if (!read || delivered < n)
        {
            m_Ok = false;
            return static_cast<size_t>(delivered / elementSize);
        }
    }
    m_Position = p + n;
    return count;
}

size_t OlvexGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t n = static_cast<uint64_t>(elementSize) * count;
    if (n == 0 || !TransferFits(n))
        return 0;
    const uint64_t p = m_Position;
    // Bytes may overwrite the window or join its end, but not leave a gap, since Flush writes the
    // window as one run. With 100 bytes held from 0, a write at 100 is appended; one at 200 starts
    // a new window.
    if (p >= m_WindowStart && p + n <= m_WindowStart + kWindowSize && p <= m_WindowStart + m_WindowFill)
    {
        std::memcpy(m_Window + (p - m_WindowStart), source, static_cast<size_t>(n));
        // An overwrite inside the held bytes must not shorten them.
        if (p + n - m_WindowStart > m_WindowFill)
            m_WindowFill = p + n - m_WindowStart;
        m_WindowWritten = true;
        m_Position = p + n;
        return count;
    }
    if (m_WindowFill != 0)
    {
        // Read bytes need not go back; written ones must.
        if (m_WindowWritten && !Flush())
            return 0;
        m_WindowFill = 0;
    }
    m_WindowStart = p;
    // Success here means only that the bytes are in the window; a failed write shows up later,
    // through Flush and IsOk.
    if (n <= kWindowSize)
    {
        std::memcpy(m_Window, source, static_cast<size_t>(n));
        m_WindowFill = n;
        m_WindowWritten = true;
        m_Position = p + n;
        return count;
    }
    uint64_t written = 0;
    if (!m_Accessor->WriteAt(p, n, source, &written) || written != n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position = p + n;
    return count;
}

// The window stays, so returning to a position inside it costs no file access. A negative position
// is not refused here: -1 becomes the highest offset, where TransferFits turns down a transfer of
// one byte or more.
bool OlvexGeoStream::SetPosition(int64_t position)
{
    m_Position = static_cast<uint64_t>(position);
    return true;
}

// ---------------------------------------------------------------- engine-read kinds

namespace
{
// width x height texels of 4 bytes: false for a negative size or a product that does not fit.
bool TexelBytes(int32_t width, int32_t height, uint64_t& bytes)
{
    if (width < 0 || height < 0)
        return false;
    const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Keeps the byte count within a signed 32-bit value: 32,768 x 16,384 is 536,870,912 texels,
    // one above the limit. The product itself cannot wrap in 64 bits.
    if (texels > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) / 4)
        return false;
    bytes = texels * 4;
    return true;
}

bool ReadSize(Geo::IGeoStream& stream, int32_t& width, int32_t& height)
{
    return stream.Read(&width, 4, 1) == 1 && stream.Read(&height, 4, 1) == 1;
}
} // namespace

GIImageBuffer* GIImageBuffer::Create(int32_t width, int32_t height)
{
    uint64_t bytes = 0;
    if (!TexelBytes(width, height, bytes))
        return nullptr;
    void* memory = LabelAllocEx(sizeof(GIImageBuffer), 16, kMemGI, kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GIImageBuffer* buffer = new (memory) GIImageBuffer();
    if (bytes != 0)
    {
        buffer->data = static_cast<uint32_t*>(
            LabelAllocEx(static_cast<size_t>(bytes), 16, kMemGI, kAllocReturnNullOnFailure, __FILE__, __LINE__));
        if (buffer->data == nullptr)
        {
            LabelFree(buffer, kMemGI);
            return nullptr;
        }
    }
    buffer->width = width;
    buffer->height = height;
    return buffer;
}

bool GIImageBuffer::Read(GIImageBuffer* buffer, Geo::IGeoStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    uint64_t bytes = 0;
    if (buffer == nullptr || !ReadSize(stream, width, height) || !TexelBytes(width, height, bytes))
        return false;
    if (bytes == 0)
    {
        LabelFree(buffer->data, kMemGI);
        buffer->data = nullptr;
        buffer->width = width;
        buffer->height = height;
        return true;
    }
    if (!Geo::StreamHolds(stream, static_cast<int64_t>(bytes)))
        return false;
    // The texels go into a fresh block, and the old one is freed only after a full read, which is
    // what keeps the buffer intact on failure.
    uint32_t* data = static_cast<uint32_t*>(
        LabelAllocEx(static_cast<size_t>(bytes), 16, kMemGI, kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (data == nullptr)
        return false;
    if (stream.Read(data, 4, static_cast<size_t>(bytes / 4)) != bytes / 4)
    {
        LabelFree(data, kMemGI);
        return false;
    }
    LabelFree(buffer->data, kMemGI);
    buffer->data = data;
    buffer->width = width;
    buffer->height = height;
    return true;
}

void GIImageBuffer::Destroy(GIImageBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    LabelFree(buffer->data, kMemGI);
    LabelFree(buffer, kMemGI);
}

RadiosityNormalTexture* RadiosityNormalTexture::Read(Geo::IGeoStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    uint64_t bytes = 0;
    if (!ReadSize(stream, width, height) || !TexelBytes(width, height, bytes) ||
        !Geo::StreamHolds(stream, static_cast<int64_t>(bytes)))
        return nullptr;
    // Header and texels share one allocation, so Release frees both with one call. The header's 16
    // bytes keep the texels 16-byte aligned. The data pointer is computed here and is not part of
    // the file; with no texels it points just past the header, where GIImageBuffer would hold
    // null.
    void* block = Geo::GeoAlignedAlloc(sizeof(RadiosityNormalTexture) + static_cast<size_t>(bytes), 16, kTag);
    if (block == nullptr)
        return nullptr;
    RadiosityNormalTexture* texture = static_cast<RadiosityNormalTexture*>(block);
    texture->width = width;
    texture->height = height;
    texture->data = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + sizeof(RadiosityNormalTexture));
    const size_t texels = static_cast<size_t>(bytes / 4);
    if (texels != 0 && stream.Read(texture->data, 4, texels) != texels)
    {
        Geo::GeoFree(block);
        return nullptr;
    }
    return texture;
}

void RadiosityNormalTexture::Release(RadiosityNormalTexture* texture) { Geo::GeoFree(texture); }

// ---------------------------------------------------------------- names and opening

std::string GIFileRelativeName(const Hash128& hash, const char* kind)
{
    const std::string hex = Hash128ToString(hash);
    return hex.substr(0, 2) + "/" + hex + "." + kind;
}

std::string GIFilePath(const std::string& folder, const std::string& relativeName)
{
    const std::string joined = JoinPath(folder, relativeName);
    return IsAbsolutePathName(folder) ? joined : ResolveVirtualPath(joined);
}

std::string GIArchiveFallbackFolder(const std::string& folder)
{
    static const char kArchive[] = "archive:/";
    if (folder.compare(0, sizeof(kArchive) - 1, kArchive) != 0)
        return std::string();
    // For archive:/x/y/z this gives archive:/x/Lightmaps. An empty result, as returned above,
    // tells OpenGIFile that there is no second place to look.
    return JoinPath(DeleteLastPathComponent(DeleteLastPathComponent(folder)), "Lightmaps");
}

bool OpenGIFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName, bool quiet)
{
    constexpr int kOpenFlags = 3;
    if (accessor.Open(GIFilePath(folder, relativeName).c_str(), kFileRead, kOpenFlags))
        return true;
    // The error waits until both places have failed, so a file found through the fallback is not
    // reported.
    const std::string fallback = GIArchiveFallbackFolder(folder);
    if (!fallback.empty() && accessor.Open(GIFilePath(fallback, relativeName).c_str(), kFileRead, kOpenFlags))
        return true;
    if (!quiet)
        OLVEX_ERROR("Failed opening GI file: '%s'.\n", relativeName.c_str());
    return false;
}

// The kinds are compared by text, not by pointer. With a variant named neo, "rsc" becomes
// "rsc.neo" while "vis" stays as it is, so one such file serves all variants.
std::string GIFileKind(const char* kind, int processorVariant)
{
    const bool processorDependent = std::strcmp(kind, kGIKindInputWorkspace) == 0 ||
                                    std::strcmp(kind, kGIKindSystemCore) == 0 ||
                                    std::strcmp(kind, kGIKindProbeSetCore) == 0;
    if (!processorDependent)
        return kind;
    return std::string(kind) + "." + Geo::ProcessorVariantName(processorVariant);
}

// ---------------------------------------------------------------- loaders

namespace
{
// Opens the file, runs the reader over it and reports a reader that produced nothing.
template <class Object, class Reader>
bool LoadGIFile(Object*& out, const char* kind, const std::string& folder, const Hash128& hash, int processorVariant,
                bool quiet, Reader reader)
{
    const std::string relativeName = GIFileRelativeName(hash, GIFileKind(kind, processorVariant).c_str());
    FileAccessor accessor;
    if (!OpenGIFile(accessor, folder, relativeName, quiet))
        return false;
    Object* object = nullptr;
    {
        // The inner scope ends the stream before the accessor is closed, because the stream's
        // destructor may still write through that accessor.
        OlvexGeoStream stream(accessor);
        object = reader(stream);
    }
    accessor.Close();
    // Null is the only sign of failure looked at, so a reader has to free a partly built object
    // itself.
    if (object == nullptr)
    {
        if (!quiet)
            OLVEX_ERROR("Failed reading from: '%s'.\n", relativeName.c_str());
        return false;
    }
    out = object;
    return true;
}

constexpr uint32_t kAllOptionalBlocks = 0xFFFFFFFFu;
} // namespace

bool LoadInputWorkspace(Enlighten::InputWorkspace*& out, const std::string& folder, const Hash128& hash,
                        int processorVariant, bool quiet)
{
    return LoadGIFile(out, kGIKindInputWorkspace, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, 4); });
}

bool LoadVisibilityData(void*& out, const std::string& folder, const Hash128& hash, int processorVariant, bool quiet)
{
    // Object is deduced as void here, so LoadGIFile can handle what it loads only through the
    // pointer.
    return LoadGIFile(out, kGIKindVisibility, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadVisibilityData(s); });
}

bool LoadAlbedoWorkspace(Enlighten::TextureAlbedoWorkspaceMaterialData*& out, const std::string& folder,
                         const Hash128& hash, int processorVariant, bool quiet)
{
    return LoadGIFile(out, kGIKindAlbedoWorkspace, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadAlbedoWorkspace(s, 1); });
}

bool LoadRadSystemCore(Enlighten::RadSystemCore*& out, const std::string& folder, const Hash128& hash,
                       int processorVariant, bool quiet)
{
    return LoadGIFile(out, kGIKindSystemCore, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 0); });
}

bool LoadRadiosityNormalTexture(RadiosityNormalTexture*& out, const std::string& folder, const Hash128& hash,
                                int processorVariant, bool quiet)
{
    return LoadGIFile(out, kGIKindNormalTexture, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return RadiosityNormalTexture::Read(s); });
}

bool LoadChartMap(GIImageBuffer*& out, const std::string& folder, const Hash128& hash, int processorVariant,
                  bool quiet)
{
    return LoadGIFile(out, kGIKindChartMap, folder, hash, processorVariant, quiet, [](Geo::IGeoStream& s) {
        // GIImageBuffer::Read fills an existing buffer, so an empty one is made first, without a
        // texel block. A failed read destroys it and leaves LoadGIFile with null. A loaded map is
        // released with GIImageBuffer::Destroy, not through the kit's allocator.
        GIImageBuffer* buffer = GIImageBuffer::Create(0, 0);
        if (buffer != nullptr && !GIImageBuffer::Read(buffer, s))
        {
            GIImageBuffer::Destroy(buffer);
            buffer = nullptr;
        }
        return buffer;
    });
}

bool LoadProbeSetCore(Enlighten::RadProbeSetCore*& out, const std::string& folder, const Hash128& hash,
                      int processorVariant, bool quiet)
{
    return LoadGIFile(out, kGIKindProbeSetCore, folder, hash, processorVariant, quiet,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, kAllOptionalBlocks); });
}

// ---------------------------------------------------------------- release

namespace
{
// Serves the types that have an m_Blocks range. The block data must go first, since the blocks are
// reached through the object and are gone once it is freed; no destructor is run on the object.
template <class Object>
void ReleaseKitObject(Object* object)
{
    if (object == nullptr)
        return;
    for (Enlighten::DataBlock& block : object->m_Blocks)
        Enlighten::ReleaseDataBlock(block);
    Geo::GeoFree(object);
}
} // namespace

void ReleaseInputWorkspace(Enlighten::InputWorkspace* workspace) { ReleaseKitObject(workspace); }
void ReleaseAlbedoWorkspace(Enlighten::TextureAlbedoWorkspaceMaterialData* workspace) { ReleaseKitObject(workspace); }
void ReleaseRadSystemCore(Enlighten::RadSystemCore* core) { ReleaseKitObject(core); }
void ReleaseRadProbeSetCore(Enlighten::RadProbeSetCore* core) { ReleaseKitObject(core); }
