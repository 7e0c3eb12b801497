#pragma once
// The procedural tests' world: the texture tests' object model with the procedural classes, a
// recording device, a fresh substance system per test (its worker started and stopped with the
// test), a cache folder of the test's own, and felt materials made as a loaded file would make
// them: a package, two output textures (colour and normal, RAW, one mip) and the felt's inputs.

#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Runtime/Procedural/FeltMaterial.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SubstanceArchive* NewPackage(const std::vector<unsigned char>& bytes);
    // A felt material, woken as after a load.
    ProceduralMaterial* NewFelt(const FeltOptions& options = FeltOptions());
    // Runs the system's update until no work is left (bounded; fails the test when it never ends).
    void Settle();
    ProceduralTexture* Output(ProceduralMaterial* material, int index);
    // The 2D uploads of a texture, in order.
    std::vector<RecordedUpload> UploadsOf(const Texture* texture);
    int CountMessages(const char* text);
    std::string CacheFolder(const ProceduralMaterial* material);

    TextureDeviceScope device;
    LogCapture log;
    SubstanceSystem* system = nullptr;
    std::string cacheRoot;
    std::vector<Object*> objects;
};
