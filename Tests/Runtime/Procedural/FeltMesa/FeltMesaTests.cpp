// Table D's felt graph generated on Mesa: the colour output of a 64 x 64 felt goes through the
// substance system's worker and upload into a device texture, whose pixels read back match the
// project's reference image; another seed gives another picture, and the first seed the first
// again. OLVEX_WRITE_FELT_COLOUR=<file> writes the read-back image (how the reference was made).
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Procedural/FeltMaterial.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
// The comma expression registers the classes during static initialisation, before a test can run.
const bool s_ProceduralPublished = (PublishProceduralClasses(), true);
constexpr int kLog2Size = 6;
constexpr int kSize = 1 << kLog2Size;

class FeltMesaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_ProceduralPublished;
        EnsureTextureWorld();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        SetMainThreadId();
        scope = std::make_unique<GlesTest::DeviceScope>(3);
        ASSERT_TRUE(scope->created);
        // The process id keeps runs side by side out of each other's cache.
        cacheRoot = (std::filesystem::temp_directory_path() / ("felt-mesa-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(cacheRoot);
        SetCachingLibraryDirectory(cacheRoot);
        GetCachingManager(); // before the worker that reads it starts
        CreateSubstanceSystem();
        SubstanceArchive* package = FeltMaterial::Produce<SubstanceArchive>();
        const std::vector<unsigned char> bytes = FeltPackage::Bytes();
        package->SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // First in the list, so the reverse walk in TearDown destroys the package after the
        // textures and the material that use it.
        objects.push_back(package);
        FeltOptions options;
        options.log2Size = kLog2Size;
        options.package = package;
        felt = MakeFeltMaterial(options, objects);
        Settle();
    }
    void TearDown() override
    {
        // Work still queued may refer to the objects, so it is finished before they are destroyed.
        // The device goes last because the textures are released while it still exists.
        Settle();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectNow(*it);
        objects.clear();
        DestroySubstanceSystem();
        DestroyCachingManager();
        SetCachingLibraryDirectory("");
        std::filesystem::remove_all(cacheRoot);
        scope.reset();
    }
    // Pumps the main thread's half of the work while the worker runs. The bound of 100000 rounds
    // with 1 ms sleeps makes a stuck worker fail after 100 seconds or more instead of hanging. The
    // assertion leaves this helper, not the calling test.
    void Settle()
    {
        SubstanceSystem* system = SubstanceSystemInstance();
        for (int i = 0; i < 100000 && system->HasPendingWork(); ++i)
        {
            system->Update(true);
            SleepSeconds(0.001);
        }
        ASSERT_FALSE(system->HasPendingWork());
    }
    std::vector<uint8_t> Colour()
    {
        const ProceduralTexture* colour = felt->GetTextures()[0];
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value. It
        // tells a generated picture from the placeholder.
        EXPECT_EQ(kUploadGenerated, colour->GetOutputDesc().uploadState);
        return GlesTest::ReadTexture(scope->Device(), colour->GetTextureId(), kSize, kSize);
    }
    void Reseed(int seed)
    {
        const float value[4] = {static_cast<float>(seed), 0, 0, 0};
        ASSERT_TRUE(felt->SetInputByName("$randomseed", value));
        felt->RebuildTextures();
        Settle();
    }

    std::unique_ptr<GlesTest::DeviceScope> scope;
    std::string cacheRoot;
    std::vector<Object*> objects;
    ProceduralMaterial* felt = nullptr;
};

TEST_F(FeltMesaTest, TheGeneratedColourMatchesTheReferenceAndFollowsTheSeed)
{
    ASSERT_FALSE(felt->IsBroken());
    const std::vector<uint8_t> first = Colour();
    const int difference = toolkit_test::DifferenceFromReference(
        first, OLVEX_TEST_FIXTURES "/Procedural/felt_colour.png", "OLVEX_WRITE_FELT_COLOUR", kSize, kSize);
    ASSERT_GE(difference, 0) << "no reference image felt_colour.png";
    // A difference of 2 leaves room for rounding against the stored image, while another seed must
    // differ by more than 8, well clear of that tolerance.
    EXPECT_LE(difference, 2);

    Reseed(2);
    const std::vector<uint8_t> reseeded = Colour();
    EXPECT_GT(toolkit_test::WorstDifference(first, reseeded), 8) << "another seed, another felt";
    Reseed(1);
    // Seed 1 is the one the options start with, so the picture has to come back byte for byte.
    EXPECT_EQ(first, Colour());
}
} // namespace
