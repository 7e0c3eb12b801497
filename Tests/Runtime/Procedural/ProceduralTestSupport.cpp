/*
 * Builds a fresh world for each procedural test and takes it apart again, with helpers that make
 * materials, run the system until it is idle and read back uploads, log lines and cache paths.
 * Objects made through the helpers gather in one list that the fixture owns, so tests need not
 * destroy them. Work is drained through Settle both before and after those objects go, and the
 * system is destroyed only then.
 */
#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Procedural/SubstanceOutputCache.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"

#include <filesystem>
#include <unistd.h>

namespace
{
// Before the world starts (a global environment of the texture support): the procedural classes
// join the rendering classes.
const bool s_ProceduralPublished = (PublishProceduralClasses(), true);
} // namespace

void ProceduralTest::SetUp()
{
    EnsureTextureWorld();
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    SetMainThreadId();
    SubstanceKit::ClearFailures();
    // The process id and test name keep parallel runs apart: process 4711 running test Foo gets
    // "procedural-4711-Foo". A folder left under the same name is emptied first, so no test starts
    // with old cache entries.
    cacheRoot = (std::filesystem::temp_directory_path() /
                 ("procedural-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
    std::filesystem::remove_all(cacheRoot);
    std::filesystem::create_directories(cacheRoot);
    // The old manager goes before the directory changes, so the one made below starts on this
    // test's folder.
    DestroyCachingManager();
    SetCachingLibraryDirectory(cacheRoot);
    GetCachingManager(); // made here, before the worker that reads it starts
    CreateSubstanceSystem();
    system = SubstanceSystemInstance();
}

void ProceduralTest::TearDown()
{
    // Pending work may still refer to the objects, so it ends first; the second call drains
    // whatever their destruction queued.
    Settle();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectNow(*it);
    objects.clear();
    Settle();
    DestroySubstanceSystem();
    SubstanceKit::ClearFailures();
    DestroyCachingManager();
    SetCachingLibraryDirectory("");
    std::filesystem::remove_all(cacheRoot);
}

SubstanceArchive* ProceduralTest::NewPackage(const std::vector<unsigned char>& bytes)
{
    SubstanceArchive* package = FeltMaterial::Produce<SubstanceArchive>();
    package->SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    package->SetObjectName("felt package");
    objects.push_back(package);
    return package;
}

ProceduralMaterial* ProceduralTest::NewFelt(const FeltOptions& options)
{
    FeltOptions own = options;
    if (own.package == nullptr && own.withPackage)
    {
        std::vector<unsigned char> bytes = FeltPackage::Bytes(own.prototype, nullptr, own.withImages);
        // Half the bytes are kept, so 1000 become 500 and the package ends too early.
        if (own.damagedPackage)
            bytes.resize(bytes.size() / 2);
        own.package = NewPackage(bytes);
    }
    return MakeFeltMaterial(own, objects);
}

void ProceduralTest::Settle()
{
    if (system == nullptr)
        return;
    // At most 20000 rounds with 0.2 ms of sleep each, so a hang fails after roughly four seconds
    // or more.
    for (int i = 0; i < 20000 && system->HasPendingWork(); ++i)
    {
        system->Update(true);
        SleepSeconds(0.0002);
    }
    ASSERT_FALSE(system->HasPendingWork()) << "the procedural work never ended";
}

ProceduralTexture* ProceduralTest::Output(ProceduralMaterial* material, int index)
{
    return material->GetTextures()[static_cast<size_t>(index)];
}

std::vector<RecordedUpload> ProceduralTest::UploadsOf(const Texture* texture)
{
    std::vector<RecordedUpload> found;
    for (const RecordedUpload& upload : device.device.uploads)
        if (upload.id == texture->GetOwnTextureId())
            found.push_back(upload);
    return found;
}

int ProceduralTest::CountMessages(const char* text)
{
    int count = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const CapturedLine& line : log.Lines())
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::string ProceduralTest::CacheFolder(const ProceduralMaterial* material)
{
    return SubstanceOutputCache::FolderFor(material->GetRequest());
}
