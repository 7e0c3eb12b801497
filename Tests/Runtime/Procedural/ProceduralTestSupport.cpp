#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Procedural/SubstanceOutputCache.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Threads/Threads.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace
{
// Before the world starts (a global environment of the texture support): the procedural classes
// join the rendering classes.
const bool s_ProceduralPublished = (PublishProceduralClasses(), true);

template <class T>
T* Produce()
{
    T* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(object);
    object->ResetToDefaults();
    return object;
}
} // namespace

void ProceduralTest::SetUp()
{
    EnsureTextureWorld();
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    SetMainThreadId();
    SubstanceKit::ClearFailures();
    cacheRoot = (std::filesystem::temp_directory_path() /
                 ("procedural-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
    std::filesystem::remove_all(cacheRoot);
    std::filesystem::create_directories(cacheRoot);
    DestroyCachingManager();
    SetCachingLibraryDirectory(cacheRoot);
    GetCachingManager(); // made here, before the worker that reads it starts
    CreateSubstanceSystem();
    system = SubstanceSystemInstance();
}

void ProceduralTest::TearDown()
{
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
    SubstanceArchive* package = Produce<SubstanceArchive>();
    package->SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    package->SetObjectName("felt package");
    objects.push_back(package);
    return package;
}

ProceduralMaterial* ProceduralTest::NewFelt(const FeltOptions& options)
{
    SubstanceArchive* package = options.package;
    if (package == nullptr && options.withPackage)
    {
        std::vector<unsigned char> bytes = FeltPackage::Bytes(options.prototype, nullptr, options.withImages);
        if (options.damagedPackage)
            bytes.resize(bytes.size() / 2);
        package = NewPackage(bytes);
    }
    ProceduralMaterial* material = Produce<ProceduralMaterial>();
    material->SetObjectName("felt");
    objects.push_back(material);
    const unsigned offset = std::strcmp(options.prototype, "baize") == 0 ? FeltPackage::kSecondGraphOffset : 0;
    const uint32_t outputs[2] = {FeltPackage::kColorOutput + offset, FeltPackage::kNormalOutput + offset};
    for (int i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = Produce<ProceduralTexture>();
        texture->SetObjectName(i == 0 ? "felt colour" : "felt normal");
        SubstanceOutputDesc& desc = texture->GetOutputDescForWriting();
        desc.substanceTextureUID = static_cast<uint64_t>(outputs[i]) << 32;
        desc.type = i + 1;
        desc.format = options.format;
        desc.mipmaps = 1;
        texture->SetMaterial(material);
        texture->AwakeAfterLoad(0);
        objects.push_back(texture);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    }
    material->SetPackage(package);
    SubstanceRequest& request = material->GetRequest();
    request.m_PrototypeName = options.prototype;
    request.m_Flags = options.flags;
    request.m_LoadingBehavior = options.loadingBehavior;
    request.m_Hash.bytes[0] = static_cast<uint8_t>(options.hashByte >= 0 ? options.hashByte : material->GetInstanceID());
    auto input = [&](const char* name, uint32_t id, int type, int internalType, float v0, float v1, float v2) {
        SubstanceInput in;
        in.name = name;
        in.internalIdentifier = id + offset;
        in.type = type;
        in.internalType = internalType;
        in.value.scalar[0] = v0, in.value.scalar[1] = v1, in.value.scalar[2] = v2;
        in.alteredTexturesUID.Insert(outputs[0]);
        in.alteredTexturesUID.Insert(outputs[1]);
        in.flags = kInputApplyAgain;
        request.m_Inputs.push_back(in);
    };
    const float size = static_cast<float>(options.log2Size);
    input("$outputsize", FeltPackage::kOutputSizeInput, 0, SubstanceKit::kInputInteger2, size, size, 0);
    input("$randomseed", FeltPackage::kRandomSeedInput, 0, SubstanceKit::kInputInteger1, static_cast<float>(options.seed), 0, 0);
    input("tint", FeltPackage::kTintInput, 0, SubstanceKit::kInputFloat3, 0.2f, 0.6f, 0.3f);
    if (options.withImages)
    {
        input("pattern", FeltPackage::kFirstImageInput, 8, SubstanceKit::kInputImage, 0, 0, 0);
        input("mask", FeltPackage::kFirstImageInput + 1, 8, SubstanceKit::kInputImage, 0, 0, 0);
    }
    if (options.extraInput != nullptr)
        input(options.extraInput, 99 - offset, 0, SubstanceKit::kInputFloat1, 0, 0, 0);
    material->AwakeAfterLoad(0);
    return material;
}

void ProceduralTest::Settle()
{
    if (system == nullptr)
        return;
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
    for (const CapturedLine& line : log.Lines())
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::string ProceduralTest::CacheFolder(const ProceduralMaterial* material)
{
    return SubstanceOutputCache::FolderFor(material->GetRequest());
}
