// A clip file read through the persistent manager: a damaged clip is refused with its error and
// the file's other clip loads whole.

#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Services/Files/AsyncReadManager.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Files/MemoryFileSystem.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <cstdlib>
#include <cstring>

namespace
{
class AnimationClipFile : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        m_Memory = FileSystemRegistryInstance().AcquireMemoryFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        AnimationFixture::TearDown();
        DestroyPersistentManager();
        FilePathEntry entry(m_Path);
        entry.Delete(false);
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }
    void Publish(const std::vector<uint8_t>& bytes)
    {
        void* copy = malloc(bytes.size());
        memcpy(copy, bytes.data(), bytes.size());
        ASSERT_TRUE(m_Memory->AddFileFromMemory(m_Path, copy, bytes.size(), true));
    }
    MemoryFileSystem* m_Memory = nullptr;
    std::string m_Path = "mem:/clips.assets";
};

TEST_F(AnimationClipFile, ADamagedClipIsRefusedAndTheFilesOtherClipLoadsWhole)
{
    {
        AnimationClip* damaged = NewClip("damaged");
        Vector3Curve backwards;
        backwards.m_Curve.push_back(Vector3Curve::Keyframe(1.0f, Vector3f(1, 0, 0)));
        backwards.m_Curve.push_back(Vector3Curve::Keyframe(0.0f, Vector3f(2, 0, 0)));
        damaged->PositionCurves().push_back(Vector3CurveRecord(backwards, "arm"));
        AnimationClip* sound = NewClip("sound", kWrapLoop);
        sound->AddPositionCurve("arm", Line3(0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(4, 0, 0)));
        ObjectFileBuilder builder(15, false, true);
        builder.AddObject(*damaged, 1);
        builder.AddObject(*sound, 2);
        std::string error;
        const std::vector<uint8_t> bytes = builder.Build(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        Publish(bytes);
        DestroyObjectNow(damaged);
        DestroyObjectNow(sound);
    }
    EntryLog log;
    const InstanceID damagedID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, 1);
    const InstanceID soundID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, 2);
    AnimationClip* damaged = PPtr<AnimationClip>(damagedID);
    AnimationClip* sound = PPtr<AnimationClip>(soundID);
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(sound, nullptr);
    assets.emplace_back(damagedID, damaged);
    assets.emplace_back(soundID, sound);
    EXPECT_EQ(log.Count("AnimationClip 'damaged' is damaged and was refused: the keys of its position curve 'arm' "
                        "are not in time order."),
              1);
    EXPECT_TRUE(damaged->PositionCurves().empty());
    ASSERT_EQ(sound->PositionCurves().size(), 1u);
    EXPECT_EQ(sound->PositionCurves()[0].curve.GetKeyCount(), 2);
    EXPECT_EQ(sound->GetWrapMode(), kWrapLoop);
    EXPECT_EQ(sound->ComputeTimeRange(), (std::pair<float, float>(0.0f, 2.0f)));
}
} // namespace
