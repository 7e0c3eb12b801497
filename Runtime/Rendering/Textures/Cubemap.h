#pragma once
// Cubemap: a Texture2D whose store holds six square faces and whose GPU texture is a cube map.
// It remembers the 2D textures it was built from (stored, not read here). Cube maps never take the
// global mip limit and always sample with clamp.
// Threads: main thread. Failures: logged with the instance id (except the face-count check).

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

#include <vector>

class Cubemap : public Texture2D
{
public:
    static constexpr int kClassID = kClassID_Cubemap;

    Cubemap(int memoryLabel, ObjectCreationMode mode);
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Cubemap"; }
    OLVEX_DECLARE_SERIALIZE

    int GetDimension() const override { return kTexDimCube; }
    void UploadTexture(bool forceFull) override;
    // Faces must be square powers of two; the store gets six images.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                     void* nativeHandle) override;
    void RebuildMipMaps() override;

    std::vector<PPtr<Texture2D>> m_SourceTextures;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture2D::Transfer(transfer);
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
        transfer.Align();
    }
};
