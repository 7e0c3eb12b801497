#pragma once
// The procedural tests' world: the texture tests' object model with the procedural classes, a
// recording device, a fresh substance system per test (its worker started and stopped with the
// test), a cache folder of the test's own, and felt materials made as a loaded file would make
// them: a package, two output textures (colour and normal, RAW, one mip) and the felt's inputs.

#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Runtime/Procedural/FeltPackage.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct FeltOptions
{
    int loadingBehavior = 1;
    uint32_t flags = 0;
    int log2Size = 3; // 8 x 8 outputs keep the runs short
    int seed = 1;
    int format = 1;   // RAW
    bool withPackage = true;
    bool damagedPackage = false;
    bool withImages = false;
    const char* prototype = "felt"; // "baize": the package's second graph (identifiers + 100)
    int hashByte = -1;               // the first byte of m_Hash; -1: the material's instance id
    const char* extraInput = nullptr; // a float input the package does not have
    SubstanceArchive* package = nullptr; // shared with another material when set
};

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
