// The component: playing and queuing by name, queued clones, building the states, culling by
// visibility, the update lists, the stored form and the peer networking's state records.

#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <cstring>

namespace
{
// Checks the legacy animation component through its public calls, on objects built by the shared
// fixture. A typical test attaches clips that move the root's x, starts a state by name, then
// advances with AdvanceAndSample or an update list and reads x or the state back. The times passed
// to both are absolute clock values, not step lengths, so successive calls in a test must use
// rising times. Log text is caught by an EntryLog that lives only around the calls whose messages
// matter. The later tests cover the stored data, with a struct that writes an earlier layout.
class AnimationComponent : public AnimationFixture
{
protected:
    // A clip moving the root's x from 0 to 10 over one second.
    AnimationClip* MoveClip(const char* name, int wrapMode = kWrapDefault)
    {
        AnimationClip* clip = NewClip(name, wrapMode);
        // The straight line makes x ten times the clip time, so x shows which time was sampled:
        // 0.25 gives 2.5 and 0.5 gives 5. The empty path is the object that carries the component.
        clip->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(10, 0, 0)));
        return clip;
    }
};

// The return value cannot tell a caller whether anything started. Both modes answer true for a
// missing name, and the failure shows only as one log entry tied to the component, with nothing
// playing and nothing left in the queue.
TEST_F(AnimationComponent, PlayingAnUnknownNameReportsAndStillAnswersTrue)
{
    GameObject& go = Make("player");
    Animation* animation = AddAnimation(go, {MoveClip("walk")});
    for (int mode : {kStopSameLayer, kPlayQueued})
    {
        // A fresh log in each round keeps the count at exactly one entry per call.
        EntryLog log;
        EXPECT_TRUE(animation->Play("run", mode));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].message,
                  "The animation state run could not be played because it couldn't be found!\nPlease attach an "
                  "animation clip with the name 'run' or call this function only for existing animations.");
        EXPECT_EQ(log.entries[0].instanceId, animation->GetInstanceID());
        EXPECT_FALSE(animation->IsPlaying());
        EXPECT_EQ(animation->QueueLength(), 0);
    }
}

TEST_F(AnimationComponent, PlayChangesNoPoseUntilTheNextUpdateOrSample)
{
    GameObject& go = Make("player");
    Animation* animation = AddAnimation(go, {MoveClip("walk")});
    AnimationState* state = animation->GetState("walk");
    // The time is set before Play and must survive it: the later sample at 0.5 gives x = 5,
    // whereas a rewind to 0 would give 0.
    state->SetTime(0.5f);
    animation->Play("walk", kStopSameLayer);
    EXPECT_EQ(TransformOf(go).GetLocalPosition().x, 0.0f);
    animation->Sample();
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, 5.0f);
}

TEST_F(AnimationComponent, AQueuedCloneWaitsPlaysAndIsDeletedWithoutAFinalSample)
{
    GameObject& go = Make("queue");
    AnimationClip* walk = MoveClip("walk", kWrapOnce);
    Animation* animation = AddAnimation(go, {walk, MoveClip("jump", kWrapOnce)});
    // Both clips last one second and play once. The jump runs from clock 0 to 1, so the clone is
    // still waiting at 0.5, starts in the update at 1.1 and is past its own end at 2.5.
    animation->Play("jump", kStopSameLayer);
    EXPECT_TRUE(animation->Play("walk", kPlayQueued));
    // Two states come from the clips and the third is the clone. Queuing adds a state of its own
    // and leaves the plain "walk" state disabled.
    ASSERT_EQ(animation->GetStateCount(), 3);
    AnimationState* clone = animation->GetState("walk - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSourceName(), "walk");
    EXPECT_TRUE(clone->HasFlag(kStateQueuedClone | kStateDestroyWhenStopped));
    EXPECT_FALSE(animation->IsPlaying("walk")) << "queued, not started";

    animation->AdvanceAndSample(0.5);
    EXPECT_FALSE(clone->IsEnabled());
    animation->AdvanceAndSample(1.1); // jump ends: the clone starts in the same update
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_TRUE(animation->IsPlaying("walk"));
    EXPECT_FALSE(animation->GetState("walk")->IsEnabled());

    // The clip only yields x from 0 to 10, so -1 is a marker that any sampling in the next update
    // would overwrite.
    TransformOf(go).SetLocalPosition(Vector3f(-1, 0, 0));
    animation->AdvanceAndSample(2.5); // the clone passes its end: gone in that update
    // From here the clone pointer must not be used, because its state has been deleted. The checks
    // look it up by name instead.
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_EQ(animation->GetState("walk - Queued Clone"), nullptr);
    EXPECT_FALSE(animation->IsPlaying("walk"));
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, -1.0f) << "no final sample for a deleted clone";
}

TEST_F(AnimationComponent, AQueuedCloneThatNeverStartedSurvivesDeactivation)
{
    GameObject& go = Make("queue");
    // A looping clip does not end by itself, so the queued clone has no chance to start before the
    // object is deactivated.
    Animation* animation = AddAnimation(go, {MoveClip("walk", kWrapLoop)});
    animation->Play("walk", kStopSameLayer);
    animation->Play("walk", kPlayQueued);
    go.SetActive(false);
    // Deactivation empties the queue but keeps the clone as a stopped state beside the original.
    // The flag that destroys a clone when it stops does not remove one that was still waiting.
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_EQ(animation->QueueLength(), 0);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationComponent, StatesAreBuiltOnceSkippingNullAndNonLegacyClips)
{
    GameObject& go = Make("builder");
    AnimationClip* modern = MoveClip("modern");
    modern->SetLegacy(false);
    Animation* animation = AddAnimation(go, {MoveClip("first")});
    // The four entries are a usable clip, a null reference, a non-legacy clip and another usable
    // clip. Only the first and last become states, and they get the adjacent indices 0 and 1, so a
    // state index is not a clip index.
    animation->SetClips({PPtr<AnimationClip>(animation->GetClips()[0]), PPtr<AnimationClip>(), PPtr<AnimationClip>(modern),
                         PPtr<AnimationClip>(MoveClip("last"))});
    EXPECT_FALSE(animation->IsPlaying()) << "not built by the nameless query";
    EXPECT_TRUE(animation->States().empty());
    // The log has to be open before the next line, since asking for the state count is what builds
    // the states and reports the non-legacy clip. The null entry adds no message.
    EntryLog log;
    ASSERT_EQ(animation->GetStateCount(), 2);
    EXPECT_EQ(animation->GetStateAtIndex(0)->GetName(), "first");
    EXPECT_EQ(animation->GetStateAtIndex(1)->GetName(), "last");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message,
              "The AnimationClip 'modern' used by the Animation component 'builder' must be marked as Legacy.");
    EXPECT_EQ(log.entries[0].instanceId, modern->GetInstanceID());
    animation->AddClip(MoveClip("later"));
    EXPECT_EQ(animation->GetStateCount(), 2) << "built once";
}

TEST_F(AnimationComponent, TheDefaultClipPlaysOnlyWhenOneOfTheStatesUsesIt)
{
    GameObject& go = Make("default");
    AnimationClip* idle = MoveClip("idle");
    Animation* animation = AddAnimation(go, {idle});
    EXPECT_FALSE(animation->PlayDefaultAnimation(kStopSameLayer)) << "no default clip";
    // Setting the default clip does not add it to the component's clip list. This clip therefore
    // has no state, and the call fails with a message, unlike the silent failure with no default
    // at all.
    animation->SetClip(PPtr<AnimationClip>(MoveClip("elsewhere")));
    {
        EntryLog log;
        EXPECT_FALSE(animation->PlayDefaultAnimation(kStopSameLayer));
        EXPECT_EQ(log.Count("Default clip could not be found in attached animations list."), 1);
    }
    animation->SetClip(PPtr<AnimationClip>(idle));
    EXPECT_TRUE(animation->PlayDefaultAnimation(kStopSameLayer));
    EXPECT_TRUE(animation->IsPlaying("idle"));
}

TEST_F(AnimationComponent, CullingTypeOneWithoutARendererNeverJoinsAListButSampleStillWrites)
{
    GameObject& go = Make("culled");
    Animation* animation = AddAnimation(go, {MoveClip("walk")});
    animation->SetCullingType(1);
    animation->Play("walk", kStopSameLayer);
    EXPECT_FALSE(animation->IsInUpdateList());
    GetAnimationUpdateLists()->UpdateList(false, 0.5);
    EXPECT_EQ(animation->GetState("walk")->GetTime(), 0.0) << "never advanced";
    // Sampling does not depend on being in an update list. The time is set by hand to 0.25, and an
    // explicit Sample writes x = 2.5.
    animation->GetState("walk")->SetTime(0.25f);
    animation->Sample();
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, 2.5f);
}

TEST_F(AnimationComponent, AVisibleRendererBelowBringsACulledComponentIntoItsList)
{
    GameObject& go = Make("seen");
    // The renderer sits on a child object, so the component has to look below its own object to
    // find it.
    GameObject& body = Make("body", &go);
    auto* renderer = static_cast<Renderer*>(Add(body, kClassID_MeshRenderer));
    Animation* animation = AddAnimation(go, {MoveClip("walk", kWrapLoop)});
    animation->SetCullingType(1);
    animation->Play("walk", kStopSameLayer);
    ASSERT_EQ(animation->WatchedRenderers(), (std::vector<Renderer*>{renderer}));
    EXPECT_FALSE(animation->IsInUpdateList());
    renderer->NotifyBecameVisible();
    EXPECT_TRUE(animation->IsInUpdateList());
    renderer->NotifyBecameInvisible();
    EXPECT_FALSE(animation->IsInUpdateList());
    // The component watches plain renderer pointers, so a destroyed renderer must leave that list
    // or the pointer would dangle.
    DestroyObjectImmediateChecked(renderer, 0);
    EXPECT_TRUE(animation->WatchedRenderers().empty());
}

TEST_F(AnimationComponent, TheUpdateListsSeparatePhysicsAndAdvanceEveryMember)
{
    GameObject& a = Make("normal");
    GameObject& b = Make("physics");
    Animation* normal = AddAnimation(a, {MoveClip("walk", kWrapLoop)});
    Animation* physics = AddAnimation(b, {MoveClip("walk", kWrapLoop)});
    physics->SetAnimatePhysics(true);
    normal->Play("walk", kStopSameLayer);
    physics->Play("walk", kStopSameLayer);
    physics->Register();
    ASSERT_TRUE(normal->IsInUpdateList());
    ASSERT_TRUE(physics->IsInUpdateList());
    // The first argument picks the list: false is the normal one and true the physics one. Clock
    // 0.25 moves only the normal object, to x = 2.5, and the later physics update at 0.5 brings
    // the other from 0 to 5 in one step.
    GetAnimationUpdateLists()->UpdateList(false, 0.25);
    EXPECT_FLOAT_EQ(TransformOf(a).GetLocalPosition().x, 2.5f);
    EXPECT_EQ(TransformOf(b).GetLocalPosition().x, 0.0f);
    GetAnimationUpdateLists()->UpdateList(true, 0.5);
    EXPECT_FLOAT_EQ(TransformOf(b).GetLocalPosition().x, 5.0f);

    normal->ApplyEnabled(false);
    EXPECT_FALSE(normal->IsInUpdateList());
    // If the component were still listed, clock 0.75 would move x to 7.5. It stays at 2.5.
    GetAnimationUpdateLists()->UpdateList(false, 0.75);
    EXPECT_FLOAT_EQ(TransformOf(a).GetLocalPosition().x, 2.5f) << "a disabled component is not updated";
}

TEST_F(AnimationComponent, TheModuleObjectDrivesTheNormalListOutsideFixedSteps)
{
    GameObject& go = Make("module");
    Animation* animation = AddAnimation(go, {MoveClip("walk", kWrapLoop)});
    animation->Play("walk", kStopSameLayer);
    // The expected x of 5 comes from this time alone, so it also requires that no clock time
    // passes in the module's update.
    animation->GetState("walk")->SetTime(0.5f);
    // The engine's module list, as start-up runs it.
    RegisterAllModules();
    // Registering the modules does not create the interface. It exists only between the create and
    // destroy callbacks, so the destroy call below also keeps it from outliving the test.
    ASSERT_EQ(AnimationInterface(), nullptr);
    GetGlobalCallbacks().create.Invoke();
    ASSERT_NE(AnimationInterface(), nullptr);
    AnimationInterface()->UpdateLegacyAnimations();
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, 5.0f);
    GetGlobalCallbacks().destroy.Invoke();
    EXPECT_EQ(AnimationInterface(), nullptr);
}

TEST_F(AnimationComponent, ThePeerNetworkingReadsAndWritesStateRecords)
{
    ASSERT_NE(AnimationStateNetworkInterface(), nullptr);
    GameObject& go = Make("net");
    Animation* animation = AddAnimation(go, {MoveClip("a", kWrapLoop), MoveClip("b", kWrapLoop)});
    IAnimationStateNetworkProvider& provider = *AnimationStateNetworkInterface();
    EXPECT_EQ(provider.GetStateCount(*animation), 2);
    // Two records of 12 bytes, in state order. Within a record the enabled byte is at offset 0,
    // the weight at 4 and the time at 8, so the second record's values start at 12, 16 and 20. The
    // all-zero first record disables "a".
    uint8_t records[24] = {};
    records[12] = 1;
    const float weight = 0.5f, time = 0.75f;
    std::memcpy(records + 16, &weight, 4);
    std::memcpy(records + 20, &time, 4);
    provider.WriteStates(*animation, records, 2);
    EXPECT_FALSE(animation->GetState("a")->IsEnabled());
    EXPECT_TRUE(animation->GetState("b")->IsEnabled());
    EXPECT_EQ(animation->GetState("b")->GetWeight(), 0.5f);
    uint8_t read[24];
    // The filler shows up any byte that ReadStates leaves alone. The full comparison passes only
    // if the three bytes after each enabled byte are written as zero too.
    std::memset(read, 0xAB, sizeof(read));
    provider.ReadStates(*animation, read, 2);
    EXPECT_EQ(std::memcmp(read, records, sizeof(read)), 0);
}

TEST_F(AnimationComponent, TheStoredFormRoundTripsAndOldCullingTypesBecomeOne)
{
    // Stored types 2 and 3 load as 1, while 0, 1 and the out-of-range 5 come back unchanged, so
    // loading does not clamp unknown values.
    for (const auto& [stored, loaded] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 1}, {5, 5}})
    {
        SCOPED_TRACE(stored);
        GameObject& go = Make("stored");
        AnimationClip* clip = MoveClip("walk");
        Animation* source = AddAnimation(go, {clip});
        source->SetClip(PPtr<AnimationClip>(clip));
        source->SetWrapMode(kWrapLoop);
        source->SetPlayAutomatically(false);
        source->SetAnimatePhysics(true);
        source->SetCullingType(stored);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(*source, bytes, 0);
        auto* copy = static_cast<Animation*>(CreateObjectOfClass(kClassID_Animation, 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectFromVector(*copy, bytes, 0);
        EXPECT_EQ(copy->GetCullingType(), loaded);
        EXPECT_EQ(copy->GetWrapMode(), kWrapLoop);
        EXPECT_FALSE(copy->GetPlayAutomatically());
        EXPECT_TRUE(copy->GetAnimatePhysics());
        // The clip is stored as a reference: the copy points to the same clip object and does not
        // get a duplicate.
        EXPECT_EQ(copy->GetClip().GetInstanceID(), clip->GetInstanceID());
        ASSERT_EQ(copy->GetClips().size(), 1u);
        DestroyObjectNow(copy);
    }
}

// The second stored form: a visibility flag where the culling type now is, and the fixed-rate flag
// under its old name; `visibleName` is the flag's name (its older one is renamed too).
struct AnimationVersion2
{
    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version number tells the reading side that these fields follow the older layout,
        // which is what makes it convert the flag and the renamed field.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The enabled flag is a single byte, so the stream is padded before the reference that
        // follows. The bools at the end are padded in the same way.
        transfer.Align();
        transfer.Transfer(m_Animation, "m_Animation");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        // The name comes from a member, so one struct can write the flag under either of its
        // names.
        transfer.Transfer(visible, visibleName);
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_PlayFixedFrameRate, "m_PlayFixedFrameRate");
        transfer.Align();
    }
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Animation;
    int32_t m_WrapMode = kWrapLoop;
    bool visible = true;
    bool m_PlayAutomatically = false;
    bool m_PlayFixedFrameRate = true;
    // Only chooses the name used in Transfer and is not stored itself. The struct keeps the bare
    // pointer, so the text must outlive it.
    const char* visibleName = "m_AnimateOnlyIfVisible";
};

TEST_F(AnimationComponent, VersionTwoDataTurnsItsVisibilityFlagIntoTheCullingType)
{
    struct Case
    {
        const char* name;
        bool visible;
        int culling;
    };
    const Case cases[] = {
        {"m_AnimateOnlyIfVisible", true, 1},
        {"m_AnimateOnlyIfVisible", false, 0},
        {"m_AnimateIfVisible", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.visible ? " true" : " false"));
        AnimationVersion2 old;
        old.visibleName = c.name;
        old.visible = c.visible;
        Animation current(kMemBaseObject, kCreateObjectDefault);
        // Starts from a value that no case expects, so a flag that was ignored would leave 5
        // behind, even in the case that should give 0.
        current.SetCullingType(5);
        Convert(old, current);
        EXPECT_EQ(current.GetCullingType(), c.culling);
        EXPECT_EQ(current.GetWrapMode(), kWrapLoop);
        EXPECT_FALSE(current.GetPlayAutomatically());
        EXPECT_TRUE(current.GetAnimatePhysics()) << "the fixed-rate flag under its new name";
    }
}
} // namespace
