// A clip file read through the persistent manager: a damaged clip is refused with its error and
// the file's other clip loads whole; a controller whose description fails its checks, or a clip
// whose runtime data fails its checks, loads as missing beside sound ones.

#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tools/DataWriter/AnimationBlobs.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Objects are built in memory, written to an object file in the memory file system, and loaded
// again through the persistent manager, with one of them damaged on purpose. Set-up brings up the
// file system before the managers that read through it, and teardown runs the base fixture's
// cleanup while the persistent manager still exists. Both tests use the same path, so the file is
// deleted after each. Loaded objects are entered in the fixture's asset list for cleanup.
class AnimationClipFile : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The registry is created only when absent, since teardown leaves it in place for later
        // tests.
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
        // The file has to go before the file system is released, so that the next test can publish
        // at the same path.
        FilePathEntry entry(m_Path);
        entry.Delete(false);
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }
    void Publish(const std::vector<uint8_t>& bytes)
    {
        // The file needs bytes of its own, because the caller's vector goes out of scope before
        // the file is read.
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
        // The keys are pushed straight into the key array, at time 1 and then 0, to store an order
        // that the reader must refuse.
        backwards.m_Curve.push_back(Vector3Curve::Keyframe(1.0f, Vector3f(1, 0, 0)));
        backwards.m_Curve.push_back(Vector3Curve::Keyframe(0.0f, Vector3f(2, 0, 0)));
        damaged->PositionCurves().push_back(Vector3CurveRecord(backwards, "arm"));
        AnimationClip* sound = NewClip("sound", kWrapLoop);
        sound->AddPositionCurve("arm", Line3(0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(4, 0, 0)));
        ObjectFileBuilder builder(15, false, true);
        // The numbers 1 and 2 are the file IDs by which the objects are looked up below.
        builder.AddObject(*damaged, 1);
        builder.AddObject(*sound, 2);
        std::string error;
        const std::vector<uint8_t> bytes = builder.Build(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        Publish(bytes);
        // The originals are destroyed so that the objects checked later can only have come from
        // the file.
        DestroyObjectNow(damaged);
        DestroyObjectNow(sound);
    }
    // The log starts only now, so that it holds what loading reports and nothing from building the
    // file.
    EntryLog log;
    const InstanceID damagedID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, 1);
    const InstanceID soundID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, 2);
    // Converting the PPtr to a pointer is what brings the object in from the file.
    AnimationClip* damaged = PPtr<AnimationClip>(damagedID);
    AnimationClip* sound = PPtr<AnimationClip>(soundID);
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(sound, nullptr);
    assets.emplace_back(damagedID, damaged);
    assets.emplace_back(soundID, sound);
    EXPECT_EQ(log.Count("AnimationClip 'damaged' is damaged and was refused: the keys of its position curve 'arm' "
                        "are not in time order."),
              1);
    // The refused clip still exists as an object, but it is left without curves.
    EXPECT_TRUE(damaged->PositionCurves().empty());
    ASSERT_EQ(sound->PositionCurves().size(), 1u);
    EXPECT_EQ(sound->PositionCurves()[0].curve.GetKeyCount(), 2);
    EXPECT_EQ(sound->GetWrapMode(), kWrapLoop);
    EXPECT_EQ(sound->ComputeTimeRange(), (std::pair<float, float>(0.0f, 2.0f)));
}
TEST_F(AnimationClipFile, DamagedControllersAndClipDataLoadAsMissingBesideSoundOnes)
{
    {
        AnimationClip* idle = NewClip("Idle", kWrapLoop);
        idle->AddPositionCurve("Arm", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0)));
        // Runtime data is built from the curves, so it comes after they are added.
        BuildClipRuntimeData(*idle);
        AnimationClip* pulse = NewClip("Pulse", kWrapLoop);
        pulse->AddScaleCurve("", Constant3(Vector3f(2, 2, 2)));
        BuildClipRuntimeData(*pulse);
        // A blob whose curve-set offset points past its end.
        AnimationClip* broken = NewClip("Broken", kWrapLoop);
        broken->AddPositionCurve("Arm", Constant3(Vector3f(1, 1, 1)));
        BuildClipRuntimeData(*broken);
        // Filling the whole blob with 0xff spoils every offset in it, while its size still exceeds
        // that of the constant's header.
        std::vector<uint8_t> blob(sizeof(movanto::ClipMotionConstant) + 64, 0xff);
        // Only the blob is replaced; the clip keeps its bindings and its key curves.
        broken->SetStoredClipData(blob, broken->GetClipBindings());
        RuntimeAnimatorController* sound = MakeTriggeredController("Sound", idle, pulse, "Go", true);
        RuntimeAnimatorController* damaged = MakeTriggeredController("Damaged", idle, pulse, "Go", true);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(damaged, nullptr);
        // The damage is done after the controller is built, so it reaches the file and is met only
        // on loading. State 1 is 'Pulse', as the expected message shows, and no state has index 7.
        damaged->Layers()[0].states[1].transitions[0].destination = 7;
        ObjectFileBuilder builder(15, false, true);
        builder.AddObject(*idle, 1);
        builder.AddObject(*pulse, 2);
        builder.AddObject(*broken, 3);
        builder.AddObject(*damaged, 4);
        builder.AddObject(*sound, 5);
        std::string error;
        const std::vector<uint8_t> bytes = builder.Build(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        Publish(bytes);
        for (Object* made : {static_cast<Object*>(sound), static_cast<Object*>(damaged)})
            DestroyObjectNow(made);
    }
    EntryLog log;
    // Resolves a file ID to an instance, loads it, and enters it for cleanup. A null result is
    // passed on, so the caller has to check it.
    auto load = [this](int64_t fileID) {
        const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, fileID);
        Object* object = PPtr<Object>(id);
        if (object != nullptr)
            assets.emplace_back(id, object);
        return object;
    };
    auto* damaged = static_cast<RuntimeAnimatorController*>(load(4));
    auto* sound = static_cast<RuntimeAnimatorController*>(load(5));
    auto* broken = static_cast<AnimationClip*>(load(3));
    // The controllers loaded their clips too: those go with the test, or the next test reading
    // this path finds them in place of its own objects.
    load(1);
    load(2);
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(log.Count("The animator controller 'Damaged' cannot be used: a transition of state 'Pulse' leads to no state"), 1);
    // Missing here means that the object itself loads, but without either of its constants.
    EXPECT_EQ(damaged->GetConstant(), nullptr);
    EXPECT_EQ(damaged->GetBindingConstant(), nullptr);
    ASSERT_NE(sound->GetConstant(), nullptr) << "the file's sound controller is whole";
    ASSERT_NE(sound->GetBindingConstant(), nullptr);
    EXPECT_EQ(sound->GetBindingConstant()->generic.transformBindingCount, 2u) << "the arm's position and the root's scale";
    EXPECT_EQ(sound->GetClips().size(), 2u);
    // The controller refers to its clips by instance ID. Each must resolve to a clip whose own
    // runtime data passed the checks.
    for (int32_t id : sound->GetClips())
        EXPECT_NE(ClipMovantoData(PPtr<AnimationClip>(id)), nullptr);
    EXPECT_EQ(ClipMovantoData(broken), nullptr) << "a clip blob that fails its checks keeps no runtime data";
    // The blob and the keys are judged separately, so a bad blob does not cost the clip its
    // curves.
    EXPECT_FALSE(broken->PositionCurves().empty()) << "its keys still load";
}
} // namespace
