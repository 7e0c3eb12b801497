#pragma once
// The texture tests' world: the object model started once with the rendering classes, and a
// recording device with capabilities set by the test that keeps the arguments and bytes of every
// upload and sampler call.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <atomic>
#include <string>
#include <vector>

void EnsureTextureWorld();

struct RecordedUpload
{
    std::string kind; // "2D", "cube", "3D"
    TextureID id;
    int width, height, depth;
    int format;
    int mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
    size_t faceBytes;
};

struct RecordedSampler
{
    TextureID id;
    int dimension, filter, wrap, aniso;
};

class TextureRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width, int height,
                               int format, int mipCount, uint32_t flags, int usage, int colorSpace) override;
    void UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge, int format,
                            int mipCount, uint32_t flags, int colorSpace) override;
    void UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height, int depth,
                               int format, int mipCount, uint32_t flags) override;
    void ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias, bool hasMips,
                              int colorSpace) override;
    void DropTexture(TextureID id) override;
    bool ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;

    // Fences are placed on the main thread and awaited on a worker (procedural materials): they
    // are counted, not logged with the main thread's calls.
    uint32_t PlaceCpuFence() override { return placedFences.fetch_add(1) + 1; }
    void AwaitCpuFence(uint32_t fence) override { awaitedFence.store(fence); }
    std::atomic<uint32_t> placedFences{0};
    std::atomic<uint32_t> awaitedFence{0};

    std::vector<RecordedUpload> uploads;
    std::vector<RecordedSampler> samplers;
    std::vector<TextureID> dropped;
    std::vector<std::vector<int>> reads;
    // Runs inside every 2D upload (the pending-upload tests look at the list's lock from there).
    void (*onUpload)() = nullptr;
};

// Makes the device current with the given capabilities for one test; restores the defaults after.
struct TextureDeviceScope
{
    explicit TextureDeviceScope(int npotSupport = 2, int maxTextureSize = 4096);
    ~TextureDeviceScope();
    TextureRecordingDevice device;
};

// A texture made by code, as a script would make it.
Texture2D* NewTexture2D(int width, int height, TextureFormat format, bool mipMaps);
void DestroyTexture(Object* texture);
