#pragma once
// The engine textures the real-time GI runtime writes its results into: 2D output textures of the
// system atlases and the dynamic environment cube maps the GI kit fills face by face, with the
// three small classes through which the kit asks for, reaches and uploads those cube maps.
//
// Owns: the kit owns an OlvexGPUTexture from CreateCubeMap until it calls Release; the texture
// owns its updater, the updater the cube map (destroyed with it).
// Threads: main thread (texture objects); the kit writes the face memory while it holds the
// texture. Failures: a texture whose initialisation is refused (a size above 16,384, a cube face
// that is not a power of two) is destroyed and null is answered, so nobody is handed a texture
// without pixels; the allocator then logs "Error allocating texture for dynamic cubemap.".

#include "Platform/Enlighten/EnlightenKit.h"
#include "Runtime/Objects/PPtr.h"

class Cubemap;
class Texture2D;

// Output texture kinds 2 and 3 decode as lightmaps (usage 2) in colour space 0; kinds 0, 1, 2 and
// 7 sample with point filtering.
Texture2D* CreateGIOutputTexture(int width, int height, int kind, const char* name);
// "Olvex GI cubemap": size x size, six zeroed faces, trilinear, usage 2, colour space 0.
Cubemap* CreateGICubemap(int size, bool mipMaps);

class OlvexGPUCubeMapTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    OlvexGPUCubeMapTextureUpdater(Cubemap& cubemap, int id);
    void Release() override;
    // Destroys the cube map at once.
    ~OlvexGPUCubeMapTextureUpdater() override;
    void* GetFaceData(int face) override;
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSecondaryPitch() const override { return -1; }
    int GetMipCount() const override { return m_MipCount; }
    // Uploads the cube map's pixels.
    void Commit() override;
    void Unused0() override {}
    void Unused1() override {}
    void Unused2() override {}
    bool HasId(int id) const override { return id == m_Id; }

    InstanceID GetCubemap() const { return m_Cubemap.GetInstanceID(); }

private:
    PPtr<Cubemap> m_Cubemap;
    uint8_t* m_Faces[6] = {};
    int32_t m_RowPitch = 0;
    int32_t m_MipCount = 1;
    int32_t m_Id = 0;
};

class OlvexGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit OlvexGPUTexture(OlvexGPUCubeMapTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override;
    ~OlvexGPUTexture() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    OlvexGPUCubeMapTextureUpdater* m_Updater;
};

class OlvexGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* Unused0() override { return nullptr; }
    Enlighten::IGpuTexture* Unused1() override { return nullptr; }
    // A mipmapped cube map of the size; null (reported) when none could be made.
    Enlighten::IGpuTexture* CreateCubeMap(int size, int id) override;
    Enlighten::IGpuTexture* Unused2() override { return nullptr; }
};
