#pragma once
// The real-time GI runtime's precomputed data files: where they lie, the buffered stream the GI kit
// reads them through (OlvexGeoStream), the two kinds the engine reads itself (radiosity normal
// texture, chart map) and the loaders that read one file of each kind.
//
// A file lies at <folder>/<first two hex digits>/<32 hex digits>.<kind>, the hex digits spelling
// the hash's 16 bytes in byte order; the kit's processor-dependent kinds ("iws", "rsc", "rpc")
// carry the variant name (".neo" for this build). A folder under "archive:/" falls back to the
// "Lightmaps" folder two levels up.
//
// Owns: a loader owns nothing after it returns; the objects it gives out belong to the caller (the
// GI data store). Threads: the caller's (the GI runtime's update on the main thread); a stream and
// its accessor belong to one thread.
// Failures: "Failed opening GI file: '%s'.\n" when no file opened, "Failed reading from: '%s'.\n"
// when the reader produced nothing (both errors, with the relative name, hidden in quiet mode); a
// loader that produced no object answers false in quiet mode too. Sizes read from a file are
// checked against the bytes the file holds before anything is allocated for them.

#include "Platform/Enlighten/EnlightenKit.h"
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <string>

class FileAccessor;

// Reads (and writes) an open accessor it does not own through a 4,096-byte window. A short read
// clears the ok flag and keeps the position; SetPosition moves only the position.
class OlvexGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kWindowSize = 4096;

    explicit OlvexGeoStream(FileAccessor& accessor) : m_Accessor(&accessor) {}
    // Bytes written and still held in the window are written out.
    ~OlvexGeoStream() override;

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    int64_t GetPosition() const override { return static_cast<int64_t>(m_Position); }
    bool SetPosition(int64_t position) override;
    bool AuxiliaryFlag() const override { return m_AuxiliaryFlag; }
    bool IsOk() const override { return m_Ok; }

    // Writes out what the window holds of written bytes; false (and not ok) when that fails.
    bool Flush();
    uint64_t WindowStart() const { return m_WindowStart; }
    uint64_t WindowFill() const { return m_WindowFill; }

private:
    // False (and not ok) when n bytes from the position would pass the end of the offsets.
    bool TransferFits(uint64_t n);

    FileAccessor* m_Accessor;
    bool m_Ok = true;
    bool m_AuxiliaryFlag = false;
    bool m_WindowWritten = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowFill = 0;
    uint8_t m_Window[kWindowSize];
};

// A 2D image of 32-bit values (the chart map): data 16-byte aligned under "GI", null when
// width x height is not above zero.
struct GIImageBuffer
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // Null when a size is negative or width x height x 4 does not fit, or memory is short.
    static GIImageBuffer* Create(int32_t width, int32_t height);
    // Reads i32 width, i32 height and the texels into the buffer. False for a short file, a
    // negative or overflowing size, or more texels than the file holds (the buffer then unchanged).
    static bool Read(GIImageBuffer* buffer, Geo::IGeoStream& stream);
    static void Destroy(GIImageBuffer* buffer);
};

// One block from the kit's allocator: {width, height, data}, then the texels it points at.
struct RadiosityNormalTexture
{
    int32_t width;
    int32_t height;
    uint32_t* data;

    static constexpr const char* kTag = "RadiosityNormalTexture";
    // Null for a short file or a size that is negative, overflows or exceeds the file.
    static RadiosityNormalTexture* Read(Geo::IGeoStream& stream);
    static void Release(RadiosityNormalTexture* texture);
};
static_assert(sizeof(RadiosityNormalTexture) == 16);

// "<2 hex>/<32 hex>.<kind>".
std::string GIFileRelativeName(const Hash128& hash, const char* kind);
// The folder and the relative name joined; a folder no file system calls absolute goes through
// the virtual-path resolution.
std::string GIFilePath(const std::string& folder, const std::string& relativeName);
// The "archive:/" fallback folder of `folder`: its last two components replaced by "Lightmaps";
// empty for a folder outside "archive:/".
std::string GIArchiveFallbackFolder(const std::string& folder);
// Opens the file for reading, falling back as above.
bool OpenGIFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName, bool quiet);

// Kinds of the files.
constexpr const char* kGIKindInputWorkspace = "iws";
constexpr const char* kGIKindVisibility = "vis";
constexpr const char* kGIKindAlbedoWorkspace = "taw";
constexpr const char* kGIKindSystemCore = "rsc";
constexpr const char* kGIKindNormalTexture = "rnt";
constexpr const char* kGIKindChartMap = "ecm";
constexpr const char* kGIKindProbeSetCore = "rpc";
// The kind as it is written in a file name: the processor-dependent kinds with ".<variant>".
std::string GIFileKind(const char* kind, int processorVariant);

// Each reads its kind of file for `hash` from `folder`; true with the object in `out`, else false
// with `out` untouched. The variant index matters only to the processor-dependent kinds.
bool LoadInputWorkspace(Enlighten::InputWorkspace*& out, const std::string& folder, const Hash128& hash,
                        int processorVariant, bool quiet);
bool LoadVisibilityData(void*& out, const std::string& folder, const Hash128& hash, int processorVariant, bool quiet);
bool LoadAlbedoWorkspace(Enlighten::TextureAlbedoWorkspaceMaterialData*& out, const std::string& folder,
                         const Hash128& hash, int processorVariant, bool quiet);
bool LoadRadSystemCore(Enlighten::RadSystemCore*& out, const std::string& folder, const Hash128& hash,
                       int processorVariant, bool quiet);
bool LoadRadiosityNormalTexture(RadiosityNormalTexture*& out, const std::string& folder, const Hash128& hash,
                                int processorVariant, bool quiet);
bool LoadChartMap(GIImageBuffer*& out, const std::string& folder, const Hash128& hash, int processorVariant,
                  bool quiet);
bool LoadProbeSetCore(Enlighten::RadProbeSetCore*& out, const std::string& folder, const Hash128& hash,
                      int processorVariant, bool quiet);

// Releasing the kit objects the loaders give: each block's data freed and its size and flags
// zeroed, then the object, through the kit's allocator. Null does nothing.
void ReleaseInputWorkspace(Enlighten::InputWorkspace* workspace);
void ReleaseAlbedoWorkspace(Enlighten::TextureAlbedoWorkspaceMaterialData* workspace);
void ReleaseRadSystemCore(Enlighten::RadSystemCore* core);
void ReleaseRadProbeSetCore(Enlighten::RadProbeSetCore* core);
