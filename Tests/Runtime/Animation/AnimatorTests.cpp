// The Animator: its stored form and update modes, a stored controller played into a hierarchy
// through the director's phases (states, triggers, transform and field write-back), root motion
// and the scripts that take it over, culling, the parameter and state calls, the managed API,
// and a controller whose description fails its checks.

#include "Platform/Ravlet/Exception.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoHumanFixture.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Services/Utility/Hashes.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace AnimatorFixtures
{
// Takes the root motion over.
class MoveTaker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MoveTaker, OlvexEngine::ScriptBehaviour)
public:
    void OnAnimatorMove() { ++s_Moves; }
    static inline int s_Moves = 0;
};

// Records the layers of its IK callbacks, and where the watched bone stood at each.
class IKListener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(IKListener, OlvexEngine::ScriptBehaviour)
public:
    void OnAnimatorIK(int32_t layer)
    {
        s_Layers.push_back(layer);
        if (s_Watched != nullptr)
            s_Seen.push_back(s_Watched->GetLocalPosition());
    }
    static inline std::vector<int32_t> s_Layers;
    static inline Transform* s_Watched = nullptr;
    static inline std::vector<Vector3f> s_Seen;
};

// In its IK callback, through the managed Animator: the left hand to the target, and reads back
// what it set; outside the callback the same calls are refused.
class HandReacher : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(HandReacher, OlvexEngine::ScriptBehaviour)
public:
    void OnAnimatorIK(int32_t)
    {
        rt::Ref<OlvexEngine::Animator> animator = GetComponent<OlvexEngine::Animator>();
        animator->SetIKPosition(OlvexEngine::AvatarIKGoal::LeftHand, s_Target);
        animator->SetIKPositionWeight(OlvexEngine::AvatarIKGoal::LeftHand, s_Weight);
        s_ReadBack = animator->GetIKPosition(OlvexEngine::AvatarIKGoal::LeftHand);
        s_ReadWeight = animator->GetIKPositionWeight(OlvexEngine::AvatarIKGoal::LeftHand);
    }
    static inline OlvexEngine::Vector3 s_Target{};
    static inline float s_Weight = 0.0f;
    static inline OlvexEngine::Vector3 s_ReadBack{};
    static inline float s_ReadWeight = 0.0f;
};

// A script playable that writes down its frames, play states and times: "<tag> prepare <time>",
// "<tag> paused" / "<tag> playing", "<tag> time <seconds>".
class Beat : public OlvexEngine::Experimental::Director::Playable
{
    OLX_CLASS(Beat, OlvexEngine::Experimental::Director::Playable)
public:
    int32_t tag;
    void PrepareFrame(OlvexEngine::Experimental::Director::FrameData& frame)
    {
        char line[64];
        std::snprintf(line, sizeof(line), "%d prepare %.2f", tag, frame.m_Time);
        s_Log.push_back(line);
    }
    void OnSetPlayState(bool playing) { s_Log.push_back(std::to_string(tag) + (playing ? " playing" : " paused")); }
    void OnSetTime(float time) { s_Log.push_back(std::to_string(tag) + " time " + std::to_string(static_cast<int>(time))); }
    static inline std::vector<std::string> s_Log;
};

// Records the clip events it receives: "<int parameter> <source> <state's short name hash>".
class ClipEventListener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ClipEventListener, OlvexEngine::ScriptBehaviour)
public:
    void Hit(rt::Ref<OlvexEngine::AnimationEvent> event)
    {
        s_Hits.push_back(std::to_string(event->m_IntParameter) + " " + std::to_string(event->m_Source) + " " +
                         std::to_string(event->m_AnimatorStateInfo.m_Name));
    }
    static inline std::vector<std::string> s_Hits;
};

// A state behaviour that writes down the state messages it gets.
class StateJournal : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(StateJournal, TestEngine::StateMachineBehaviour)
public:
    void OnStateEnter(rt::Ref<rt::Object> animator, OlvexEngine::AnimatorStateInfo& info, int32_t layer)
    {
        Note("enter", animator, info, layer);
    }
    void OnStateExit(rt::Ref<rt::Object> animator, OlvexEngine::AnimatorStateInfo& info, int32_t layer)
    {
        Note("exit", animator, info, layer);
    }
    void OnStateUpdate(rt::Ref<rt::Object> animator, OlvexEngine::AnimatorStateInfo& info, int32_t layer)
    {
        Note("update", animator, info, layer);
    }
    static void Note(const char* what, rt::Ref<rt::Object> animator, const OlvexEngine::AnimatorStateInfo& info, int32_t layer)
    {
        const char* state = info.m_Name == static_cast<int32_t>(ZlibCrc("Idle"))    ? "Idle"
                            : info.m_Name == static_cast<int32_t>(ZlibCrc("Pulse")) ? "Pulse"
                                                                                    : "?";
        s_Journal.push_back(std::string(what) + " " + state + " " + std::to_string(layer) +
                            (animator.get() == s_Animator ? "" : " (another animator)"));
    }
    static inline std::vector<std::string> s_Journal;
    static inline rt::Object* s_Animator = nullptr;
};

// A state behaviour that takes the root motion over.
class StateMover : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(StateMover, TestEngine::StateMachineBehaviour)
public:
    void OnStateMove(rt::Ref<rt::Object>, OlvexEngine::AnimatorStateInfo&, int32_t) { ++s_Moves; }
    static inline int s_Moves = 0;
};
} // namespace AnimatorFixtures

using namespace AnimatorFixtures;
OLX_REGISTER(MoveTaker, "", "Assembly - Game.dll")
{
    c.method("OnAnimatorMove", &MoveTaker::OnAnimatorMove);
}
OLX_REGISTER(IKListener, "", "Assembly - Game.dll")
{
    c.method("OnAnimatorIK", &IKListener::OnAnimatorIK);
}
OLX_REGISTER(HandReacher, "", "Assembly - Game.dll")
{
    c.method("OnAnimatorIK", &HandReacher::OnAnimatorIK);
}
OLX_REGISTER(Beat, "", "Assembly - Game.dll")
{
    c.field("tag", &Beat::tag, rt::Public);
    c.method("PrepareFrame", &Beat::PrepareFrame);
    c.method("OnSetPlayState", &Beat::OnSetPlayState);
    c.method("OnSetTime", &Beat::OnSetTime);
}
OLX_REGISTER(ClipEventListener, "", "Assembly - Game.dll")
{
    c.method("Hit", &ClipEventListener::Hit);
}
OLX_REGISTER(StateJournal, "", "Assembly - Game.dll")
{
    c.method("OnStateEnter", &StateJournal::OnStateEnter);
    c.method("OnStateExit", &StateJournal::OnStateExit);
    c.method("OnStateUpdate", &StateJournal::OnStateUpdate);
}
OLX_REGISTER(StateMover, "", "Assembly - Game.dll")
{
    c.method("OnStateMove", &StateMover::OnStateMove);
}

namespace animator_tests
{
rt::Ref<rt::String> Text(const char* text)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(text));
}

int32_t Hash(const char* text)
{
    return static_cast<int32_t>(ZlibCrc(text));
}

// The second stored form: the update mode as one flag.
struct AnimatorVersion2
{
    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
    int version = 2;
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    int32_t m_CullingMode = 1;
    bool m_AnimatePhysics = true;
};

class AnimatorTest : public AnimationFixture
{
protected:
    // "Idle" moves the arm along x from 0 to 1 in a second (looping); "Pulse" holds it at y 2 and
    // scales the root by 3. The trigger "Go" leads from Idle to Pulse at once.
    RuntimeAnimatorController* TwoStates(const char* armPath = "Arm")
    {
        AnimationClip* idle = NewClip("Idle", kWrapLoop);
        idle->AddPositionCurve(armPath, Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0)));
        BuildClipRuntimeData(*idle);
        AnimationClip* pulse = NewClip("Pulse", kWrapLoop);
        pulse->AddPositionCurve(armPath, Constant3(Vector3f(0, 2, 0)));
        pulse->AddScaleCurve("", Constant3(Vector3f(3, 3, 3)));
        BuildClipRuntimeData(*pulse);
        auto* controller = NewController();
        controller->AnimationClips() = {PPtr<AnimationClip>(idle), PPtr<AnimationClip>(pulse)};
        ControllerParameterRecord go;
        go.name = "Go";
        go.type = movanto::kTriggerType;
        controller->Parameters() = {go};
        ControllerLayerRecord layer;
        layer.name = "Base Layer";
        ControllerStateRecord first;
        first.name = "Idle";
        first.clip = 0;
        ControllerTransitionRecord toPulse;
        toPulse.destination = 1;
        toPulse.conditions = {ControllerConditionRecord{movanto::kConditionIf, "Go", 0.0f}};
        first.transitions = {toPulse};
        ControllerStateRecord second;
        second.name = "Pulse";
        second.tag = "Loud";
        second.clip = 1;
        layer.states = {first, second};
        controller->Layers() = {layer};
        EXPECT_TRUE(controller->Build());
        return controller;
    }
    // One looping state playing the clip.
    RuntimeAnimatorController* OneState(AnimationClip* clip)
    {
        auto* controller = NewController();
        controller->AnimationClips() = {PPtr<AnimationClip>(clip)};
        ControllerLayerRecord layer;
        layer.name = "Base Layer";
        ControllerStateRecord state;
        state.name = "Only";
        state.clip = 0;
        layer.states = {state};
        controller->Layers() = {layer};
        EXPECT_TRUE(controller->Build());
        return controller;
    }
    RuntimeAnimatorController* NewController()
    {
        auto* controller = static_cast<RuntimeAnimatorController*>(
            CreateObjectOfClass(kClassID_RuntimeAnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetObjectName("Pulsing");
        assets.emplace_back(controller->GetInstanceID(), controller);
        return controller;
    }
    // A root with a child "Arm" and an Animator on the root, bound and playing.
    Animator* Rig(RuntimeAnimatorController* controller, int updateMode = kAnimatorNormal)
    {
        GameObject& root = Make("Rig");
        arm = &TransformOf(Make("Arm", &root));
        rig = &TransformOf(root);
        auto* animator = static_cast<Animator*>(Add(root, kClassID_Animator));
        animator->SetController(controller);
        animator->SetUpdateMode(updateMode);
        animator->AwakeAfterLoad(0);
        return animator;
    }
    static void Frame(float delta, float unscaled = -1.0f, float timeScale = 1.0f)
    {
        DirectorManager& director = *DirectorManager::Instance();
        director.AdvanceFrameGraphsBy(delta, unscaled < 0.0f ? delta : unscaled, timeScale);
        director.RunPhase(kDirectorPreAnimation);
        director.RunPhase(kDirectorPostAnimation);
    }
    // A behaviour asset of the class listed by the controller for the named states of layer 0.
    void ListBehaviour(RuntimeAnimatorController& controller, ScriptClass klass, std::initializer_list<const char*> states)
    {
        rt::Object* created = CreateScriptableObjectFromType(ScriptApi::ClassTypeObject(klass));
        auto* behaviour = static_cast<ScriptBehaviour*>(ScriptApi::GetCachedPtr(created));
        ASSERT_NE(behaviour, nullptr);
        behaviourAssets.push_back(behaviour->GetInstanceID());
        controller.Behaviours().push_back(behaviour->GetInstanceID());
        const int32_t index = static_cast<int32_t>(controller.Behaviours().size()) - 1;
        for (const char* state : states)
            controller.AddBehaviourRange(static_cast<uint32_t>(Hash(state)), 0, &index, 1);
    }
    // An avatar asset over the fixture's humanoid; its constant is freed after the test.
    Avatar* HumanAvatarOf(HumanFixture& h)
    {
        return AvatarOver(h.skeleton, h.reference, &h.human);
    }
    // An avatar asset over the skeleton (its rest pose also the default) and the human
    // description or none; the constant is freed after the test and kept in `lastConstant`.
    Avatar* AvatarOver(const movanto::Skeleton& skeleton, const movanto::SkeletonPose& rest, const movanto::HumanConstant* human)
    {
        lastConstant = movanto::CreateAvatarConstant(&skeleton, &rest, &rest, human, nullptr, -1, movanto::XFormIdentity(), avatarHeap);
        avatarConstants.push_back(lastConstant);
        auto* avatar = static_cast<Avatar*>(CreateObjectOfClass(kClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        assets.emplace_back(avatar->GetInstanceID(), avatar);
        avatar->SetConstant(lastConstant);
        return avatar;
    }
    // An avatar skeleton of its own over a humanoid's description (the fixture's bone axes); the
    // record lives as long as the test.
    struct AvatarNodes
    {
        std::vector<movanto::SkeletonNode> nodes;
        std::vector<uint32_t> ids;
        std::vector<movanto::XForm> rest;
        movanto::Skeleton skeleton{};
        movanto::SkeletonPose pose{};
        void Add(movanto::SkeletonNode node, uint32_t id, const movanto::XForm& x)
        {
            nodes.push_back(node);
            ids.push_back(id);
            rest.push_back(x);
        }
    };
    Avatar* AvatarOverNodes(HumanFixture& h, AvatarNodes& a)
    {
        a.skeleton = h.skeleton;
        a.skeleton.m_Count = static_cast<uint32_t>(a.nodes.size());
        a.skeleton.m_Nodes.Set(a.nodes.data());
        a.skeleton.m_Ids.Set(a.ids.data());
        a.pose.m_Count = a.skeleton.m_Count;
        a.pose.m_Transforms.Set(a.rest.data());
        return AvatarOver(a.skeleton, a.pose, &h.human);
    }
    // An Animator on the object with the controller and avatar, awake.
    Animator* AnimatorWith(GameObject& go, RuntimeAnimatorController* controller, Avatar* avatar)
    {
        auto* animator = static_cast<Animator*>(Add(go, kClassID_Animator));
        animator->SetController(controller);
        animator->SetAvatar(avatar);
        animator->AwakeAfterLoad(0);
        return animator;
    }
    // An Animator on the object playing TwoStates into the avatar's skeleton, without a
    // transform hierarchy; bound.
    Animator* OptimizedAnimator(GameObject& go, Avatar* avatar, RuntimeAnimatorController* controller = nullptr)
    {
        auto* animator = static_cast<Animator*>(Add(go, kClassID_Animator));
        animator->SetController(controller != nullptr ? controller : TwoStates());
        animator->SetAvatar(avatar);
        animator->SetHasTransformHierarchy(false);
        animator->AwakeAfterLoad(0);
        EXPECT_TRUE(animator->IsBound());
        return animator;
    }
    // The fixture's bones as a hierarchy below root ("Bone<n>", each displaced and twisted off its
    // rest place), each node's id its path; the paths' texts are kept in bonePaths.
    std::vector<Transform*> BoneHierarchy(HumanFixture& h, GameObject& root)
    {
        std::vector<Transform*> bones(HumanFixture::kNodes);
        std::vector<uint32_t> paths(HumanFixture::kNodes);
        bonePaths.assign(HumanFixture::kNodes, "");
        bones[0] = &TransformOf(root);
        paths[0] = Crc32Begin();
        h.ids[0] = 0;
        const Quaternionf twisted = Normalize(Quaternionf(0.3f, 0.4f, 0.1f, 0.8f));
        for (size_t n = 1; n < HumanFixture::kNodes; ++n)
        {
            const auto parent = static_cast<size_t>(h.nodes[n].m_ParentIndex);
            const std::string name = "Bone" + std::to_string(n);
            bones[n] = &TransformOf(Make(name.c_str(), bones[parent]->GetGameObjectPtr()));
            paths[n] = movanto::AppendPathRegister(paths[parent], name.c_str());
            bonePaths[n] = parent == 0 ? name : bonePaths[parent] + "/" + name;
            h.ids[n] = movanto::PathHashOfRegister(paths[n]);
            bones[n]->SetLocalPosition(Vector3f(5, 5, 5));
            bones[n]->SetLocalRotation(twisted);
        }
        return bones;
    }
    void TearDown() override
    {
        AnimationFixture::TearDown();
        DestroyLoadedObjects(behaviourAssets);
        for (movanto::AvatarConstant* constant : avatarConstants)
            movanto::DestroyAvatarConstant(constant, avatarHeap);
    }
    Transform* arm = nullptr;
    Transform* rig = nullptr;
    std::vector<InstanceID> behaviourAssets;
    std::vector<std::string> bonePaths;
    movanto::memory::MovantoAllocator avatarHeap{kMemAnimation};
    std::vector<movanto::AvatarConstant*> avatarConstants;
    movanto::AvatarConstant* lastConstant = nullptr;
};

TEST_F(AnimatorTest, AStoredControllerPlaysItsStatesIntoTheHierarchy)
{
    Animator* animator = Rig(TwoStates());
    ASSERT_TRUE(animator->IsBound());
    ASSERT_NE(animator->Graph(), nullptr);
    Frame(0.25f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.25f, 1e-4f);
    Frame(0.25f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(rig->GetLocalScale().x, 1.0f) << "Idle has no root curve";
    AnimatorStateRecord state = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(state.nameHash, Hash("Idle"));
    EXPECT_EQ(state.fullPathHash, Hash("Base Layer.Idle"));

    EXPECT_EQ(animator->SetTrigger(Hash("Go")), kParameterDone);
    EXPECT_TRUE(animator->GetBool(Hash("Go")));
    Frame(0.1f);
    Frame(0.1f);
    state = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(state.nameHash, Hash("Pulse"));
    EXPECT_EQ(state.tagHash, Hash("Loud"));
    EXPECT_FALSE(animator->GetBool(Hash("Go"))) << "the trigger was consumed";
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(rig->GetLocalScale().x, 3.0f, 1e-4f) << "the root's own scale curve";

    // Play goes back by name hash; an unknown parameter answers its code.
    animator->Play(Hash("Idle"), 0, 0.5f);
    Frame(0.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).nameHash, Hash("Idle"));
    EXPECT_EQ(animator->SetTrigger(Hash("Nothing")) & kParameterNotFound, kParameterNotFound);
}

// A clip's "m_Enabled" curve on the arm's script behaviour switches it off and on as the Animator
// plays: 0 in the first 0.4 s of each second, 1 from 0.6 s on.
TEST_F(AnimatorTest, AnEnabledCurveSwitchesAScriptBehaviourOffAndOn)
{
    // The animation module as the engine's start-up makes it, with its binding registry.
    ASSERT_EQ(AnimationInterface(), nullptr);
    GetEngineModuleHooks(kModuleAnimation).create();
    AnimationCurve flag;
    for (const auto& [time, value] : {std::pair{0.0f, 0.0f}, {0.4f, 0.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}})
        flag.AddKey(Keyframe(time, value));
    AnimationClip* blink = NewClip("Blink", kWrapLoop);
    blink->AddFloatCurve("Arm", "m_Enabled", kClassID_ScriptBehaviour, flag);
    BuildClipRuntimeData(*blink);
    RuntimeAnimatorController* controller = OneState(blink);

    GameObject& root = Make("Rig");
    ScriptBehaviour* behaviour = AddScript(Make("Arm", &root), ClipEventListener::StaticClass());
    ASSERT_TRUE(behaviour->GetEnabled());
    auto* animator = static_cast<Animator*>(Add(root, kClassID_Animator));
    animator->SetController(controller);
    animator->AwakeAfterLoad(0);
    ASSERT_TRUE(animator->IsBound());
    const struct
    {
        float step;
        bool enabled;
    } frames[] = {{0.2f, false}, {0.6f, true}, {0.4f, false}, {0.7f, true}};
    float time = 0.0f;
    for (const auto& f : frames)
    {
        Frame(f.step);
        time += f.step;
        EXPECT_EQ(behaviour->GetEnabled(), f.enabled) << "at " << time << " s";
    }
    GetEngineModuleHooks(kModuleAnimation).destroy();
}

TEST_F(AnimatorTest, UpdateModesChooseTheTimeAndThePhases)
{
    struct Case
    {
        int mode;
        int timeMode;
        int preparePhase;
        int prepare;
        int evaluate;
    };
    const Case cases[] = {
        {kAnimatorNormal, kDirectorScaledTime, kDirectorPreAnimation, 3, 4},
        {kAnimatorAnimatePhysics, kDirectorScaledTime, kDirectorFixedUpdate, 0, 1},
        {kAnimatorUnscaledTime, kDirectorUnscaledTime, kDirectorPreAnimation, 3, 4},
        {7, kDirectorScaledTime, kDirectorPreAnimation, 3, 4},
    };
    RuntimeAnimatorController* controller = TwoStates();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Animator* animator = Rig(controller, c.mode);
        ASSERT_NE(animator->Graph(), nullptr);
        EXPECT_EQ(animator->GetTimeUpdateMode(), c.timeMode);
        EXPECT_EQ(animator->Graph()->preparePhase, c.preparePhase);
        dynamic_array<DirectorPhaseCallback> callbacks(kMemTempAlloc);
        animator->RegisterPhaseCallbacks(callbacks);
        ASSERT_EQ(callbacks.size(), 2u);
        EXPECT_EQ(callbacks[0].phase, c.prepare);
        EXPECT_EQ(callbacks[1].phase, c.evaluate);
        const auto& fixed = DirectorManager::Instance()->FixedGraphs();
        const bool inFixed = std::find(fixed.begin(), fixed.end(), animator->Graph()) != fixed.end();
        EXPECT_EQ(inFixed, c.mode == kAnimatorAnimatePhysics);
        DestroyObjectImmediateChecked(animator->GetGameObjectPtr(), 0);
    }
}

TEST_F(AnimatorTest, UnscaledTimeAdvancesWhileTheTimeScaleIsZero)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* scaled = Rig(controller);
    Transform* scaledArm = arm;
    Animator* unscaled = Rig(controller, kAnimatorUnscaledTime);
    ASSERT_TRUE(scaled->IsBound() && unscaled->IsBound());
    Frame(0.0f, 0.25f, 0.0f);
    Frame(0.0f, 0.25f, 0.0f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(scaledArm->GetLocalPosition().x, 0.0f, 1e-4f);
}

TEST_F(AnimatorTest, CullingWithoutRenderersRunsOnlyThePreparePass)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* always = Rig(controller);
    EXPECT_TRUE(always->IsVisible());
    Animator* culled = Rig(controller);
    culled->SetCullingMode(kAnimatorCullUpdateTransforms);
    culled->SetupCulling();
    EXPECT_FALSE(culled->IsVisible());
    EXPECT_TRUE(culled->CullingRenderers().empty());
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_NEAR(culled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f) << "the states still advance";
    EXPECT_EQ(arm->GetLocalPosition().x, 0.0f) << "nothing is written";
}

TEST_F(AnimatorTest, AScriptTakingTheMoveOverSuppressesTheRootCurves)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* plain = Rig(controller);
    Transform* plainRig = rig;
    Animator* taken = Rig(controller);
    MoveTaker::s_Moves = 0;
    AddScript(*taken->GetGameObjectPtr(), MoveTaker::StaticClass());
    for (Animator* animator : {plain, taken})
        animator->SetTrigger(Hash("Go"));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_NEAR(plainRig->GetLocalScale().x, 3.0f, 1e-4f);
    EXPECT_EQ(rig->GetLocalScale().x, 1.0f) << "neither the built-in rule nor the root's curves";
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-4f) << "the rest of the hierarchy is still written";
    EXPECT_EQ(MoveTaker::s_Moves, 2);
}

TEST_F(AnimatorTest, TheRootRecordFollowsTheTransformAfterEveryMove)
{
    Animator* animator = Rig(TwoStates());
    animator->SetApplyRootMotion(true);
    rig->SetWorldPosition(Vector3f(4, 5, 6));
    Frame(0.1f);
    EXPECT_EQ(rig->GetWorldPosition().x, 4.0f) << "no motion: the built-in rule keeps the root where it is";
    ASSERT_NE(animator->RootRecord(), nullptr);
    EXPECT_EQ(animator->RootRecord()->m_AvatarX.t.y, 5.0f);
}

TEST_F(AnimatorTest, StateInfoAndParametersWithoutAControllerAreEmpty)
{
    GameObject& go = Make("bare");
    auto* animator = static_cast<Animator*>(Add(go, kClassID_Animator));
    animator->AwakeAfterLoad(0);
    EXPECT_FALSE(animator->IsBound());
    const AnimatorStateRecord record = animator->GetCurrentAnimatorStateInfo(0);
    const AnimatorStateRecord zero{};
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof(record)), 0);
    EXPECT_EQ(animator->SetTrigger(Hash("Go")), kParameterNotReady);
    animator->Play(Hash("Idle"), 0, 0.0f); // nothing to play: no effect, no crash
    animator->Update(0.1f);
}

TEST_F(AnimatorTest, AHumanoidRunsTheIKCallbackOnlyForTheLayersMarkedForIt)
{
    HumanFixture h;
    Avatar* avatar = HumanAvatarOf(h);
    ASSERT_TRUE(movanto::IsHuman(*avatar->GetConstant()));

    RuntimeAnimatorController* controller = TwoStates();
    ControllerLayerRecord layer = controller->Layers()[0];
    controller->Layers() = {layer, layer, layer};
    for (size_t i = 0; i < 3; ++i)
        controller->Layers()[i].name = "Layer " + std::to_string(i);
    controller->Layers()[2].ikPass = true;
    ASSERT_TRUE(controller->Build());

    for (bool humanoid : {true, false})
    {
        SCOPED_TRACE(humanoid ? "humanoid" : "generic");
        IKListener::s_Layers.clear();
        GameObject& root = Make("Human");
        Make("Arm", &root);
        AddScript(root, IKListener::StaticClass());
        auto* animator = static_cast<Animator*>(Add(root, kClassID_Animator));
        animator->SetController(controller);
        if (humanoid)
            animator->SetAvatar(avatar);
        animator->AwakeAfterLoad(0);
        ASSERT_TRUE(animator->IsBound());
        EXPECT_EQ(animator->IsHumanAvatar(), humanoid);
        Frame(0.1f);
        EXPECT_EQ(IKListener::s_Layers, humanoid ? std::vector<int32_t>{2} : std::vector<int32_t>{});
        DestroyObjectImmediateChecked(&root, 0);
    }
}

TEST_F(AnimatorTest, AHumanoidsBonesTakeTheSolvedPoseBeforeItsIKCallbacks)
{
    HumanFixture h;
    GameObject& root = Make("Body");
    const std::vector<Transform*> bones = BoneHierarchy(h, root);
    Avatar* avatar = HumanAvatarOf(h);

    RuntimeAnimatorController* controller = TwoStates();
    ControllerLayerRecord layer = controller->Layers()[0];
    controller->Layers() = {layer, layer};
    controller->Layers()[1].name = "Aim";
    controller->Layers()[1].ikPass = true;
    ASSERT_TRUE(controller->Build());
    AddScript(root, IKListener::StaticClass());
    Animator* animator = AnimatorWith(root, controller, avatar);
    ASSERT_TRUE(animator->IsBound());

    const int lowerArm = h.human.m_BoneIndex[movanto::kLeftLowerArm];
    const int hand = h.human.m_BoneIndex[movanto::kLeftHand];
    IKListener::s_Layers.clear();
    IKListener::s_Seen.clear();
    IKListener::s_Watched = bones[static_cast<size_t>(lowerArm)];
    Frame(0.1f);
    IKListener::s_Watched = nullptr;
    ASSERT_EQ(IKListener::s_Layers, std::vector<int32_t>{1});
    ASSERT_EQ(IKListener::s_Seen.size(), 1u);
    EXPECT_NEAR(IKListener::s_Seen[0].x, -0.3f, 1e-5f) << "the bones are written before the IK callbacks";
    // Nothing bends the rest pose: below the hips every bone keeps its length and its rest frame.
    for (int bone : {movanto::kLeftUpperLeg, movanto::kRightLowerLeg, movanto::kSpine, movanto::kHead,
                     movanto::kLeftLowerArm, movanto::kRightHand})
    {
        SCOPED_TRACE(movanto::HumanBoneName(bone));
        const int n = h.human.m_BoneIndex[bone];
        const movanto::float4 rest = h.referenceX[static_cast<size_t>(n)].t;
        const Vector3f at = bones[static_cast<size_t>(n)]->GetLocalPosition();
        EXPECT_NEAR(at.x, rest.x, 1e-5f);
        EXPECT_NEAR(at.y, rest.y, 1e-5f);
        EXPECT_NEAR(at.z, rest.z, 1e-5f);
        EXPECT_NEAR(std::fabs(bones[static_cast<size_t>(n)]->GetLocalRotation().w), 1.0f, 1e-4f);
    }
    EXPECT_EQ(bones[0]->GetLocalPosition().x, 0.0f) << "the root is root motion's, not the skeleton's";

    // A destroyed bone is forgotten; the others are still written.
    DestroyObjectImmediateChecked(bones[static_cast<size_t>(hand)]->GetGameObjectPtr(), 0);
    bones[static_cast<size_t>(lowerArm)]->SetLocalPosition(Vector3f(5, 5, 5));
    Frame(0.1f);
    EXPECT_NEAR(bones[static_cast<size_t>(lowerArm)]->GetLocalPosition().x, -0.3f, 1e-5f);
    DestroyObjectImmediateChecked(&root, 0);
}

TEST_F(AnimatorTest, AHumanoidWithoutItsHierarchyGivesItsSkinningTheGlobalPose)
{
    HumanFixture h;
    Avatar* avatar = HumanAvatarOf(h);
    GameObject& root = Make("Body");
    GameObject& hips = Make("Bone1", &root);
    TransformOf(hips).SetLocalPosition(Vector3f(5, 5, 5));
    h.ids[1] = movanto::PathHashOfRegister(movanto::AppendPathRegister(Crc32Begin(), "Bone1"));
    Animator* animator = OptimizedAnimator(root, avatar);
    Frame(0.1f);

    movanto::SkeletonPose* temporary = nullptr;
    const movanto::SkeletonPose* pose = movanto::GetGlobalSkeletonPose(*animator, temporary);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(temporary, nullptr) << "the evaluated pose is already global";
    // Global, in the rest shape: each end bone stands off the hips as the chain of rest offsets
    // puts it (where the body itself stands is the pose's, which no curve moves here).
    std::vector<movanto::XForm> restX(HumanFixture::kNodes);
    movanto::SkeletonPose rest{HumanFixture::kNodes, {}};
    rest.m_Transforms.Set(restX.data());
    movanto::SkeletonPoseToGlobal(h.skeleton, h.reference, rest);
    const size_t hipsNode = static_cast<size_t>(h.human.m_BoneIndex[movanto::kHips]);
    for (int bone : {movanto::kLeftHand, movanto::kRightFoot, movanto::kHead})
    {
        SCOPED_TRACE(movanto::HumanBoneName(bone));
        const size_t n = static_cast<size_t>(h.human.m_BoneIndex[bone]);
        const movanto::float4 posed = pose->m_Transforms[n].t - pose->m_Transforms[hipsNode].t;
        const movanto::float4 shape = restX[n].t - restX[hipsNode].t;
        EXPECT_NEAR(posed.x, shape.x, 1e-5f);
        EXPECT_NEAR(posed.y, shape.y, 1e-5f);
        EXPECT_NEAR(posed.z, shape.z, 1e-5f);
    }
    EXPECT_EQ(TransformOf(hips).GetLocalPosition().x, 5.0f) << "no transform is written";
    movanto::ReleaseTemporaryPose(temporary);
}

TEST_F(AnimatorTest, AHumanoidsBoneCurvesLeaveItsBonesToTheHumanPose)
{
    HumanFixture h;
    GameObject& root = Make("Body");
    const std::vector<Transform*> bones = BoneHierarchy(h, root);
    const auto lowerArm = static_cast<size_t>(h.human.m_BoneIndex[movanto::kLeftLowerArm]);
    const auto hips = static_cast<size_t>(h.human.m_BoneIndex[movanto::kHips]);
    Transform& prop = TransformOf(Make("Prop", bones[hips]->GetGameObjectPtr()));
    const std::string propPath = bonePaths[hips] + "/Prop";
    // The avatar's skeleton has one node more than its human description: a holster on the hips,
    // which the human pose does not drive.
    Transform& holster = TransformOf(Make("Holster", bones[hips]->GetGameObjectPtr()));
    holster.SetLocalPosition(Vector3f(7, 7, 7));
    AvatarNodes extra;
    extra.nodes.assign(h.nodes.begin(), h.nodes.end());
    extra.ids.assign(h.ids.begin(), h.ids.end());
    extra.rest.assign(h.referenceX.begin(), h.referenceX.end());
    extra.Add(movanto::SkeletonNode{static_cast<int32_t>(hips), -1}, ZlibCrc((bonePaths[hips] + "/Holster").c_str()),
              movanto::XFormIdentity());
    Avatar* avatar = AvatarOverNodes(h, extra);

    AnimationClip* clip = NewClip("Reach", kWrapLoop);
    clip->AddPositionCurve(bonePaths[lowerArm].c_str(), Constant3(Vector3f(9, 9, 9)));
    clip->AddPositionCurve(propPath.c_str(), Constant3(Vector3f(0, 4, 0)));
    BuildClipRuntimeData(*clip);
    Animator* animator = AnimatorWith(root, OneState(clip), avatar);
    ASSERT_TRUE(animator->IsBound());
    Frame(0.1f);
    EXPECT_NEAR(bones[lowerArm]->GetLocalPosition().x, -0.3f, 1e-5f) << "a bone's own curve does not override the pose";
    EXPECT_NEAR(bones[lowerArm]->GetLocalPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(prop.GetLocalPosition().y, 4.0f, 1e-5f) << "a transform outside the skeleton takes its curve";
    EXPECT_EQ(holster.GetLocalPosition(), Vector3f(7, 7, 7)) << "a node outside the human description stays the scene's";
}

TEST_F(AnimatorTest, AGenericModelWithoutItsHierarchyPosesItsSkinningAndItsExposedTransforms)
{
    // Root, "Arm" one to the right, its "Hand" one above it; the hierarchy is flattened into
    // the model's root: only "Hand" is there, exposed below the root.
    std::array<movanto::SkeletonNode, 3> nodes{movanto::SkeletonNode{-1, 0}, movanto::SkeletonNode{0, 0},
                                               movanto::SkeletonNode{1, 0}};
    std::array<uint32_t, 3> ids{0, ZlibCrc("Arm"), ZlibCrc("Arm/Hand")};
    std::array<uint32_t, 3> names{0, ZlibCrc("Arm"), ZlibCrc("Hand")};
    std::array<movanto::XForm, 3> restX{movanto::XFormIdentity(), movanto::XFormIdentity(), movanto::XFormIdentity()};
    restX[1].t = movanto::float4{1, 0, 0, 0};
    restX[2].t = movanto::float4{0, 1, 0, 0};
    movanto::Skeleton skeleton{};
    skeleton.m_Count = 3;
    skeleton.m_Nodes.Set(nodes.data());
    skeleton.m_Ids.Set(ids.data());
    movanto::SkeletonPose rest{3, {}};
    rest.m_Transforms.Set(restX.data());
    Avatar* avatar = AvatarOver(skeleton, rest, nullptr);
    lastConstant->m_NodeIdCount = 3;
    lastConstant->m_NodeIds.Set(names.data());

    // The arm from 0 to 1 along x in a second, and in the second case scaled by 2 as well: the
    // hand below it then stands 2 above it and takes the scale over its parent's.
    AnimationClip* reach = NewClip("Reach", kWrapLoop);
    reach->AddPositionCurve("Arm", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0)));
    reach->AddScaleCurve("Arm", Constant3(Vector3f(2, 2, 2)));
    BuildClipRuntimeData(*reach);
    struct Case
    {
        RuntimeAnimatorController* controller;
        float scale;
    };
    for (const Case& c : {Case{TwoStates(), 1.0f}, Case{OneState(reach), 2.0f}})
    {
        SCOPED_TRACE(c.scale);
        GameObject& model = Make("Model");
        TransformOf(model).SetLocalPosition(Vector3f(10, 0, 0));
        Transform& hand = TransformOf(Make("Hand", &model));
        Transform& other = TransformOf(Make("Lamp", &model));
        other.SetLocalPosition(Vector3f(0, 0, 7));
        Animator* animator = OptimizedAnimator(model, avatar, c.controller);
        Frame(0.5f);

        movanto::SkeletonPose* temporary = nullptr;
        const movanto::SkeletonPose* pose = movanto::GetGlobalSkeletonPose(*animator, temporary);
        ASSERT_NE(pose, nullptr) << "a generic model's skinning gets the animated pose";
        EXPECT_EQ(temporary, nullptr) << "the evaluated pose is already global";
        struct Expected
        {
            size_t node;
            Vector3f at;
        };
        // Half way at 0.5, from the model at 10.
        for (const Expected& e : {Expected{0, {10, 0, 0}}, Expected{1, {10.5f, 0, 0}}, Expected{2, {10.5f, c.scale, 0}}})
        {
            SCOPED_TRACE(e.node);
            EXPECT_NEAR(pose->m_Transforms[e.node].t.x, e.at.x, 1e-4f);
            EXPECT_NEAR(pose->m_Transforms[e.node].t.y, e.at.y, 1e-4f);
            EXPECT_NEAR(pose->m_Transforms[e.node].t.z, e.at.z, 1e-4f);
        }
        movanto::ReleaseTemporaryPose(temporary);
        const Vector3f handAt = hand.GetWorldPosition();
        EXPECT_NEAR(handAt.x, 10.5f, 1e-4f) << "the exposed transform follows its node";
        EXPECT_NEAR(handAt.y, c.scale, 1e-4f);
        EXPECT_NEAR(hand.GetLocalScale().x, c.scale, 1e-5f) << "a scale above its node reaches it";
        EXPECT_NEAR(other.GetLocalPosition().z, 7.0f, 1e-6f) << "a child that is no node stays";
        DestroyObjectImmediateChecked(&model, 0);
    }
}

TEST_F(AnimatorTest, DestroyingAnAvatarInUseUnbindsItsAnimators)
{
    HumanFixture h;
    Avatar* avatar = HumanAvatarOf(h);
    GameObject& root = Make("Body");
    Animator* animator = AnimatorWith(root, TwoStates(), avatar);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_NE(animator->GetAvatarConstant(), nullptr);
    DestroyObjectNow(avatar);
    EXPECT_FALSE(animator->IsBound()) << "nothing of the avatar is kept";
    EXPECT_EQ(animator->GetAvatarConstant(), nullptr);
    Frame(0.1f);
    EXPECT_TRUE(animator->IsBound()) << "it binds again, without an avatar";
    EXPECT_FALSE(animator->IsHumanAvatar());
}

TEST_F(AnimatorTest, WithoutAControllerAnAnimatorBindsTheClipsOfTheTreeItPlays)
{
    // No controller: the tree other code plays on the animator is a mixer of two clips, one
    // moving the arm along x, the other scaling the root; both halves of the mix arrive.
    GameObject& root = Make("Rig");
    arm = &TransformOf(Make("Arm", &root));
    auto* animator = static_cast<Animator*>(Add(root, kClassID_Animator));
    animator->AwakeAfterLoad(0);
    EXPECT_FALSE(animator->IsBound());
    movanto::memory::MovantoAllocator heap(kMemAnimation);
    auto* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(heap);
    for (bool slide : {true, false})
    {
        AnimationClip* clip = NewClip(slide ? "Slide" : "Grow", kWrapLoop);
        if (slide)
            clip->AddPositionCurve("Arm", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(2, 0, 0)));
        else
            clip->AddScaleCurve("", Constant3(Vector3f(3, 3, 3)));
        BuildClipRuntimeData(*clip);
        auto* input = AnimationPlayable::Create<AnimationClipPlayable>(heap);
        input->SetClip(clip);
        ASSERT_TRUE(ConnectPlayables(input, mixer, 0, -1));
        mixer->SetInputWeight(mixer->InputCount() - 1, 0.5f);
    }
    static_cast<DirectorPlayer*>(animator)->Play(mixer, nullptr);
    Frame(0.5f);
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(animator->ControllerPlayable(), nullptr);
    // Half of the slide's 1 at 0.5 s, half of the root's scale 3 over the other clip's default 1.
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(TransformOf(root).GetLocalScale().y, 2.0f, 1e-4f);
    animator->Stop();
    DestroyObjectImmediateChecked(&root, 0);
    mixer->DestroyTree(heap);
}

// A material colour an Animator animates is written into the renderer's own property block; once
// the Animator goes (its game object switched off, or the Animator destroyed) the block goes with
// it and the renderer draws its materials again, also when the Animator was bound again since to
// a controller that animates nothing there. A renderer destroyed first is simply skipped.
TEST_F(AnimatorTest, AnAnimatedMaterialColourLeavesTheRendererWhenTheAnimatorGoes)
{
    struct Case
    {
        const char* name;
        bool destroyAnimator; // else the game object is switched off
        bool rendererGoesFirst;
        bool reboundElsewhere;
    };
    const Case cases[] = {
        {"switched off", false, false, false},
        {"destroyed", true, false, false},
        {"renderer destroyed, then switched off", false, true, false},
        {"bound again without the curve, then switched off", false, false, true},
    };
    // The animation module as the engine's start-up makes it, after the renderer class has
    // initialised.
    ASSERT_EQ(AnimationInterface(), nullptr);
    struct ModuleScope
    {
        ModuleScope() { GetEngineModuleHooks(kModuleAnimation).create(); }
        ~ModuleScope() { GetEngineModuleHooks(kModuleAnimation).destroy(); }
    } module;
    const int32_t color = FastPropertyName::IndexOf("_Color");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = NewClip("Blush", kWrapLoop);
        clip->AddFloatCurve("Body", "material._Color.r", kClassID_MeshRenderer, Line(0.0f, 0.0f, 1.0f, 1.0f));
        BuildClipRuntimeData(*clip);
        GameObject& root = Make("Rig");
        GameObject& body = Make("Body", &root);
        auto* renderer = static_cast<Renderer*>(Add(body, kClassID_MeshRenderer));
        Animator* animator = AnimatorWith(root, OneState(clip), nullptr);
        ASSERT_TRUE(animator->IsBound());
        Frame(0.5f);
        ASSERT_NE(renderer->m_CustomProperties, nullptr) << "the colour goes into the renderer's own block";
        ColorRGBA written;
        ASSERT_TRUE(renderer->m_CustomProperties->GetColor(color, written));
        EXPECT_NEAR(written.r, 0.5f, 1e-4f);
        if (c.reboundElsewhere)
        {
            AnimationClip* still = NewClip("Still", kWrapLoop);
            still->AddPositionCurve("Body", Constant3(Vector3f(0, 1, 0)));
            BuildClipRuntimeData(*still);
            animator->SetController(OneState(still));
            animator->Rebind();
            ASSERT_TRUE(animator->IsBound());
        }
        if (c.rendererGoesFirst)
            DestroyObjectImmediateChecked(&body, 0);
        if (c.destroyAnimator)
            DestroyObjectImmediateChecked(animator, 0);
        else
            root.SetActive(false);
        if (!c.rendererGoesFirst)
            EXPECT_EQ(renderer->m_CustomProperties, nullptr) << "nothing animated is left on the renderer";
        DestroyObjectImmediateChecked(&root, 0);
    }
}

// An Animator without a controller binds the clips of the tree it plays; a clip that goes or
// changes its data, or its avatar going, drops that binding at once (nothing of theirs is read
// after), and the Animator binds again at its next pass with what is left.
TEST_F(AnimatorTest, WithoutAControllerAClipOrAvatarThatGoesOrChangesUnbindsTheAnimator)
{
    enum Change
    {
        kClipDestroyed,
        kClipDataReplaced,
        kAvatarDestroyed,
    };
    struct Case
    {
        const char* name;
        Change change;
        float armAfter; // x of the arm one frame after the change
    };
    const Case cases[] = {
        {"clip destroyed", kClipDestroyed, 0.5f},     // nothing moves the arm any more
        {"clip data replaced", kClipDataReplaced, 7.0f}, // the new data drives it
        {"avatar destroyed", kAvatarDestroyed, 1.0f},  // the clip plays on without the avatar
    };
    HumanFixture h;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = NewClip("Slide", kWrapLoop);
        clip->AddPositionCurve("Arm", Line3(0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(2, 0, 0)));
        BuildClipRuntimeData(*clip);
        GameObject& root = Make("Rig");
        arm = &TransformOf(Make("Arm", &root));
        // A generic avatar over the fixture's skeleton: its constant is what the Animator binds with.
        Avatar* avatar = c.change == kAvatarDestroyed ? AvatarOver(h.skeleton, h.reference, nullptr) : nullptr;
        Animator* animator = AnimatorWith(root, nullptr, avatar);
        movanto::memory::MovantoAllocator heap(kMemAnimation);
        auto* played = AnimationPlayable::Create<AnimationClipPlayable>(heap);
        played->SetClip(clip);
        static_cast<DirectorPlayer*>(animator)->Play(played, nullptr);
        Frame(0.5f);
        ASSERT_TRUE(animator->IsBound());
        ASSERT_NEAR(arm->GetLocalPosition().x, 0.5f, 1e-4f);
        if (c.change == kClipDestroyed)
            DestroyObjectNow(clip);
        else if (c.change == kClipDataReplaced)
        {
            clip->PositionCurves().clear();
            clip->AddPositionCurve("Arm", Constant3(Vector3f(7, 0, 0), 2.0f));
            BuildClipRuntimeData(*clip);
        }
        else
            DestroyObjectNow(avatar);
        EXPECT_FALSE(animator->IsBound()) << "nothing built from it is kept";
        if (c.change == kClipDestroyed)
            EXPECT_EQ(played->Clip(), nullptr) << "the tree the Animator plays forgets the clip";
        Frame(0.5f);
        EXPECT_NEAR(arm->GetLocalPosition().x, c.armAfter, 1e-4f);
        animator->Stop();
        DestroyObjectImmediateChecked(&root, 0);
        played->DestroyTree(heap);
    }
}

TEST_F(AnimatorTest, AScriptsIKGoalMovesAHumanoidsHandOnlyInItsIKCallback)
{
    // The model's root holds the Animator; the humanoid's own root is its child "Armature", so the
    // avatar's skeleton is the human one below one node more. The left elbow is bent a little in
    // the rest pose (a straight limb has no plane to bend in).
    HumanFixture h;
    GameObject& model = Make("Model");
    TransformOf(model).SetLocalPosition(Vector3f(0, 0, 3));
    TransformOf(model).SetLocalRotation(Normalize(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f)));
    GameObject& armature = Make("Armature", &model);
    const auto lowerArm = static_cast<size_t>(h.human.m_BoneIndex[movanto::kLeftLowerArm]);
    h.axes[lowerArm].m_PreRotation = movanto::float4{0.0f, 0.0f, 0.17364818f, 0.98480775f};
    const std::vector<Transform*> bones = BoneHierarchy(h, armature);
    AvatarNodes below;
    below.Add(movanto::SkeletonNode{-1, -1}, 0, movanto::XFormIdentity());
    h.ids[0] = ZlibCrc("Armature");
    for (size_t n = 0; n < HumanFixture::kNodes; ++n)
    {
        if (n > 0)
            h.ids[n] = ZlibCrc(("Armature/" + bonePaths[n]).c_str());
        below.Add(movanto::SkeletonNode{h.nodes[n].m_ParentIndex + 1, h.nodes[n].m_AxesIndex}, h.ids[n], h.referenceX[n]);
    }
    Avatar* avatar = AvatarOverNodes(h, below);

    RuntimeAnimatorController* controller = TwoStates();
    controller->Layers()[0].ikPass = true;
    ASSERT_TRUE(controller->Build());
    AddScript(model, HandReacher::StaticClass());
    Animator* animator = AnimatorWith(model, controller, avatar);
    ASSERT_TRUE(animator->IsBound());
    HandReacher::s_Weight = 0.0f;
    Frame(0.1f);
    const auto hand = static_cast<size_t>(h.human.m_BoneIndex[movanto::kLeftHand]);
    const auto upperArm = static_cast<size_t>(h.human.m_BoneIndex[movanto::kLeftUpperArm]);
    const Vector3f rest = bones[hand]->GetWorldPosition();
    const Vector3f shoulder = bones[upperArm]->GetWorldPosition();

    // Within reach (the arm is 0.55 long): at full weight the hand goes there; at 0 it stays.
    const Vector3f target = shoulder + Vector3f(-0.35f, -0.25f, 0.1f);
    struct Case
    {
        float weight;
        bool reached;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}})
    {
        SCOPED_TRACE(c.weight);
        HandReacher::s_Target = OlvexEngine::Vector3{target.x, target.y, target.z};
        HandReacher::s_Weight = c.weight;
        Frame(0.1f);
        const Vector3f at = bones[hand]->GetWorldPosition();
        const Vector3f expected = c.reached ? target : rest;
        EXPECT_NEAR(at.x, expected.x, 2e-3f);
        EXPECT_NEAR(at.y, expected.y, 2e-3f);
        EXPECT_NEAR(at.z, expected.z, 2e-3f);
        EXPECT_NEAR(HandReacher::s_ReadBack.x, target.x, 1e-5f) << "the goal reads back in world space";
        EXPECT_NEAR(HandReacher::s_ReadBack.z, target.z, 1e-5f);
        EXPECT_EQ(HandReacher::s_ReadWeight, c.weight);
    }

    // Outside the callback: refused with a warning, nothing set.
    rt::Ref<OlvexEngine::Animator> managed(rt::CastObject<OlvexEngine::Animator>(ManagedWrapperOf(animator)));
    LogCapture log;
    managed->SetIKPositionWeight(OlvexEngine::AvatarIKGoal::RightFoot, 1.0f);
    EXPECT_EQ(managed->GetIKPositionWeight(OlvexEngine::AvatarIKGoal::RightFoot), 0.0f);
    EXPECT_NE(log.All().find("OnAnimatorIK"), std::string::npos) << log.All();
}

TEST_F(AnimatorTest, ScriptsMakeConnectAndPlayTheirOwnPlayables)
{
    using ScriptPlayable = OlvexEngine::Experimental::Director::Playable;
    auto make = [](int32_t tag) {
        rt::Ref<ScriptPlayable> made = ScriptPlayable::Create(rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(Beat::StaticClass())));
        rt::Ref<Beat> beat(rt::CastObject<Beat>(made.get()));
        EXPECT_NE(beat.get(), nullptr);
        beat->tag = tag;
        return beat;
    };
    rt::Ref<Beat> root = make(1);
    rt::Ref<Beat> child = make(2);
    rt::Ref<Beat> spare = make(3);
    ASSERT_TRUE(root->IsValid());
    EXPECT_TRUE(ScriptPlayable::Connect(child, root, 0, -1));
    EXPECT_EQ(root->get_inputCount(), 1);
    EXPECT_EQ(root->GetInput(0).get(), child.get());
    EXPECT_EQ(child->GetOutput(0).get(), root.get());
    root->SetInputWeight(0, 0.5f);
    EXPECT_EQ(root->GetInputWeight(0), 0.5f);
    {
        LogCapture log;
        EXPECT_FALSE(ScriptPlayable::Connect(child, spare, 0, -1)) << "the child's one output is taken";
        EXPECT_NE(log.All().find("already connected"), std::string::npos) << log.All();
    }
    EXPECT_EQ(RaisedBy([] { ScriptPlayable::Create(rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(OlvexEngine::Animator::StaticClass()))); })
                  .klass,
              rt::ClassOf<sys::ArgumentException>())
        << "a class that is no playable";

    // Played on an Animator from script: the director prepares the tree each frame.
    GameObject& go = Make("Player");
    auto* native = static_cast<Animator*>(Add(go, kClassID_Animator));
    native->AwakeAfterLoad(0);
    rt::Ref<OlvexEngine::Animator> animator(rt::CastObject<OlvexEngine::Animator>(ManagedWrapperOf(native)));
    Beat::s_Log.clear();
    animator->Play(root);
    Frame(0.25f);
    // Once as it is bound, then at the frame.
    EXPECT_EQ(Beat::s_Log, (std::vector<std::string>{"1 prepare 0.00", "2 prepare 0.00", "1 prepare 0.25", "2 prepare 0.25"}));
    EXPECT_FALSE(native->IsBound()) << "a tree of script playables gives the Animator nothing to bind";
    Beat::s_Log.clear();
    root->set_state(OlvexEngine::Experimental::Director::PlayState::Paused);
    EXPECT_EQ(Beat::s_Log, (std::vector<std::string>{"1 paused", "2 paused"}));
    EXPECT_EQ(child->get_state(), OlvexEngine::Experimental::Director::PlayState::Paused);
    Beat::s_Log.clear();
    root->set_time(2.0);
    EXPECT_EQ(Beat::s_Log, (std::vector<std::string>{"1 time 2", "2 time 2"}));

    root->Disconnect(0);
    EXPECT_EQ(root->GetInput(0).get(), nullptr);
    EXPECT_EQ(child->GetOutput(0).get(), nullptr);
    child->Dispose();
    EXPECT_FALSE(child->IsValid());
    EXPECT_TRUE(RaisesNullReference([&] { child->get_inputCount(); }));
    spare->Dispose();
}

TEST_F(AnimatorTest, StateBehavioursHearTheirStatesThroughTheAnimator)
{
    RuntimeAnimatorController* controller = TwoStates();
    ListBehaviour(*controller, StateJournal::StaticClass(), {"Base Layer.Idle", "Base Layer.Pulse"});
    Animator* animator = Rig(controller);
    StateJournal::s_Journal.clear();
    StateJournal::s_Animator = ManagedWrapperOf(animator);
    Frame(0.1f);
    Frame(0.1f);
    animator->SetTrigger(Hash("Go"));
    Frame(0.1f);
    Frame(0.1f);
    StateJournal::s_Animator = nullptr;
    // One message a frame per state: entered, updated, left as the next is entered, updated.
    const std::vector<std::string> expected = {"enter Idle 0", "update Idle 0", "exit Idle 0", "enter Pulse 0",
                                               "update Pulse 0"};
    EXPECT_EQ(StateJournal::s_Journal, expected);

    // A behaviour's move callback takes the root motion over: the root's own curves stay unwritten.
    RuntimeAnimatorController* moving = TwoStates();
    ListBehaviour(*moving, StateMover::StaticClass(), {"Base Layer.Pulse"});
    Animator* taken = Rig(moving);
    StateMover::s_Moves = 0;
    taken->SetTrigger(Hash("Go"));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_GT(StateMover::s_Moves, 0);
    EXPECT_EQ(rig->GetLocalScale().x, 1.0f);
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, ClipEventsOfAStateFireOnceEachAcrossTheLoop)
{
    RuntimeAnimatorController* controller = TwoStates();
    AnimationClip* idle = controller->AnimationClips()[0];
    for (auto [time, which] : {std::pair{0.0f, 1}, std::pair{0.45f, 2}})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "Hit";
        event.intParameter = which;
        idle->AddEvent(event);
    }
    Animator* animator = Rig(controller);
    AddScript(*animator->GetGameObjectPtr(), ClipEventListener::StaticClass());
    const std::string idleHash = std::to_string(Hash("Idle"));
    // Idle loops once a second; steps of 0.3 s.
    const struct
    {
        const char* window;
        std::vector<std::string> hits;
    } frames[] = {
        {"entering at 0: the start's event", {"1 2 " + idleHash}},
        {"0.3 to 0.6", {"2 2 " + idleHash}},
        {"0.6 to 0.9", {}},
        {"0.9 round to 0.2: the start again", {"1 2 " + idleHash}},
        {"0.2 to 0.5", {"2 2 " + idleHash}},
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.window);
        ClipEventListener::s_Hits.clear();
        Frame(0.3f);
        EXPECT_EQ(ClipEventListener::s_Hits, frame.hits);
    }
}

TEST_F(AnimatorTest, AnEventAddedToAPlayingClipFiresThoughTheTreeStaysTheSame)
{
    RuntimeAnimatorController* controller = TwoStates();
    AnimationClip* idle = controller->AnimationClips()[0];
    Animator* animator = Rig(controller);
    AddScript(*animator->GetGameObjectPtr(), ClipEventListener::StaticClass());
    ClipEventListener::s_Hits.clear();
    Frame(0.3f);
    EXPECT_TRUE(ClipEventListener::s_Hits.empty());
    AnimationEvent event;
    event.time = 0.45f;
    event.functionName = "Hit";
    event.intParameter = 7;
    idle->AddEvent(event);
    Frame(0.3f);
    EXPECT_EQ(ClipEventListener::s_Hits, std::vector<std::string>{"7 2 " + std::to_string(Hash("Idle"))});
}

TEST_F(AnimatorTest, PlayablesJoiningTheTreeOutOfTheDirectorsSightGetTheirMemoryBeforeTheNextEvaluation)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* animator = Rig(controller);
    Frame(0.1f);
    AnimatorControllerPlayable* root = animator->ControllerPlayable();
    ASSERT_NE(root, nullptr);
    // A paused input of weight 0: the director's prepare pass neither enters it nor hashes below it.
    auto* hidden = AnimationPlayable::Create<AnimationMixerPlayable>(root->Allocator());
    ASSERT_TRUE(ConnectPlayables(hidden, root, 0, -1));
    root->SetInputWeight(root->InputCount() - 1, 0.0f);
    hidden->SetPlayState(0);
    Frame(0.1f);
    EXPECT_TRUE(hidden->IsAllocated());
    auto* clip = AnimationPlayable::Create<AnimationClipPlayable>(root->Allocator());
    clip->SetClip(controller->AnimationClips()[1]);
    ASSERT_TRUE(ConnectPlayables(clip, hidden, 0, -1));
    ASSERT_FALSE(clip->IsAllocated());
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame(0.1f);
        EXPECT_TRUE(clip->IsAllocated()) << frame;
    }
}

TEST_F(AnimatorTest, StringToHashIsTheCrcOfTheText)
{
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(Animator::StringToHash(""), 0);
    for (const char* text : {"Pulse", "Base Layer.Idle", "a", "\xc3\xa9t\xc3\xa9"})
        EXPECT_EQ(Animator::StringToHash(text), Hash(text)) << text;
}

TEST_F(AnimatorTest, UpdateEvaluatesOnceWithoutTouchingTheGraph)
{
    Animator* animator = Rig(TwoStates());
    animator->Stop();
    animator->Update(0.25f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.25f, 1e-4f);
    animator->Update(0.5f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.75f, 1e-4f);
}

// A controller asset destroyed while animators use it leaves none of them holding what it built:
// each one still using it drops its bindings and its playable's controller, and plays on without
// it (an animator destroyed before it has already left its users).
TEST_F(AnimatorTest, DestroyingAControllerInUseClearsEveryAnimatorThatUsesIt)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* first = Rig(controller);
    Transform* firstArm = arm;
    Animator* gone = Rig(controller);
    Animator* second = Rig(controller);
    Transform* secondArm = arm;
    ASSERT_TRUE(first->IsBound());
    ASSERT_TRUE(second->IsBound());
    Frame(0.25f);
    ASSERT_NEAR(firstArm->GetLocalPosition().x, 0.25f, 1e-4f);
    DestroyObjectImmediateChecked(gone->GetGameObjectPtr(), 0);

    DestroyObjectNow(controller);
    for (Animator* animator : {first, second})
    {
        EXPECT_FALSE(animator->IsBound());
        ASSERT_NE(animator->ControllerPlayable(), nullptr);
        EXPECT_EQ(animator->ControllerPlayable()->GetController(), nullptr);
    }
    Frame(0.25f);
    EXPECT_NEAR(firstArm->GetLocalPosition().x, 0.25f, 1e-4f) << "nothing moves the arm any more";
    EXPECT_NEAR(secondArm->GetLocalPosition().x, 0.25f, 1e-4f);
    EXPECT_EQ(first->GetCurrentAnimatorStateInfo(0).nameHash, 0);
}

// A controller built again while an animator plays it frees what it built before: the animator
// drops its bindings first and binds to the new build at its next pass.
// A controller's build keeps the clips it merged: one of them going, or its runtime data changing,
// while an animator plays the controller frees the build first (the animator lets go of it), and
// the next pass builds it again from what is there. A controller that went before its clip leaves
// the clip nothing to tell.
TEST_F(AnimatorTest, AControllersClipThatGoesOrChangesFreesItsBuildFirst)
{
    enum Change
    {
        kClipDestroyed,
        kClipDataReplaced,
        kControllerGoneFirst,
    };
    struct Case
    {
        const char* name;
        Change change;
        float armAfter; // x of the arm a frame after the change
    };
    const Case cases[] = {
        {"clip destroyed", kClipDestroyed, 0.25f},       // its state plays nothing now
        {"clip data replaced", kClipDataReplaced, 7.0f}, // the new data drives the arm
        {"controller gone first", kControllerGoneFirst, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RuntimeAnimatorController* controller = TwoStates();
        Animator* animator = Rig(controller);
        Frame(0.25f);
        ASSERT_NEAR(arm->GetLocalPosition().x, 0.25f, 1e-4f);
        AnimationClip* idle = controller->AnimationClips()[0];
        if (c.change == kClipDataReplaced)
        {
            idle->PositionCurves().clear();
            idle->AddPositionCurve("Arm", Constant3(Vector3f(7, 0, 0), 1.0f));
            BuildClipRuntimeData(*idle);
        }
        else
        {
            if (c.change == kControllerGoneFirst)
                DestroyObjectNow(controller);
            DestroyObjectNow(idle);
        }
        EXPECT_FALSE(animator->IsBound()) << "nothing of the build is read after the change";
        Frame(0.25f);
        EXPECT_NEAR(arm->GetLocalPosition().x, c.armAfter, 1e-4f);
        if (c.change != kControllerGoneFirst)
        {
            EXPECT_TRUE(controller->IsBuilt()) << "built again by the animator's pass";
            EXPECT_TRUE(animator->IsBound());
        }
        DestroyObjectImmediateChecked(animator->GetGameObjectPtr(), 0);
    }
}

TEST_F(AnimatorTest, RebuildingAControllerInUseRebindsItsAnimators)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* animator = Rig(controller);
    Frame(0.25f);
    ASSERT_NEAR(arm->GetLocalPosition().x, 0.25f, 1e-4f);
    ASSERT_TRUE(controller->Build());
    EXPECT_FALSE(animator->IsBound()) << "nothing of the old build is kept";
    Frame(0.25f);
    EXPECT_TRUE(animator->IsBound());
    // The new build starts its state again (bound within that pass, from time 0): a frame later
    // the arm is a quarter of the way along once more, not three quarters.
    Frame(0.25f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.25f, 1e-4f);
}

TEST_F(AnimatorTest, AnimatorsWritingOneTransformShareAWriteGroup)
{
    RuntimeAnimatorController* controller = TwoStates();
    Animator* first = Rig(controller);
    Animator* second = Rig(controller);
    Animator* third = Rig(controller);
    // An Animator above the third rig drives the same arm through a longer path.
    GameObject& outer = Make("Outer");
    rig->SetParent(&TransformOf(outer), 0);
    auto* twin = static_cast<Animator*>(Add(outer, kClassID_Animator));
    twin->SetController(TwoStates("Rig/Arm"));
    twin->AwakeAfterLoad(0);
    ASSERT_TRUE(twin->IsBound());
    dynamic_array<Animator*> animators(kMemTempAlloc);
    for (Animator* animator : {first, third, second, twin})
        animators.push_back(animator);
    AnimatorWriteGroups written;
    GroupAnimatorWriters(animators, written);
    std::vector<std::vector<Animator*>> groups(written.GroupCount());
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g].assign(written.animators.begin() + written.starts[g], written.animators.begin() + written.starts[g + 1]);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], std::vector<Animator*>{first});
    EXPECT_EQ(groups[1], (std::vector<Animator*>{third, twin})) << "one after the other, in list order";
    EXPECT_EQ(groups[2], std::vector<Animator*>{second});
    // Both still write: the later one's values stand.
    twin->Play(Hash("Pulse"), 0, 0.0f);
    Frame(0.1f);
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, OnJobWorkersEveryAnimatorWritesAndASharedArmKeepsTheLaterWriter)
{
    RuntimeAnimatorController* controller = TwoStates();
    std::vector<Transform*> arms;
    for (int i = 0; i < 6; ++i)
    {
        Rig(controller);
        arms.push_back(arm);
    }
    // Two of them write one arm: the outer one's values follow the inner one's.
    GameObject& outer = Make("Outer");
    rig->SetParent(&TransformOf(outer), 0);
    auto* shared = static_cast<Animator*>(Add(outer, kClassID_Animator));
    shared->SetController(TwoStates("Rig/Arm"));
    shared->AwakeAfterLoad(0);
    shared->SetTrigger(Hash("Go"));
    const bool owned = !HasJobScheduler();
    if (owned)
        CreateJobSchedulerWithWorkers(3);
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.05f);
    if (owned)
        DestroyJobScheduler();
    for (size_t i = 0; i + 1 < arms.size(); ++i)
        EXPECT_NEAR(arms[i]->GetLocalPosition().x, 0.3f, 1e-4f) << i;
    EXPECT_NEAR(arms.back()->GetLocalPosition().y, 2.0f, 1e-4f) << "the later writer of the shared arm";
}

// A player of another kind whose graph prepares with the animators.
class PreAnimationPlayer : public DirectorPlayer
{
public:
    PreAnimationPlayer(int label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}
    void ApplyPreparePhase() override
    {
        if (Graph() != nullptr)
            Graph()->SetPreparePhase(kDirectorPreAnimation);
    }
};

TEST_F(AnimatorTest, AnAnimatorsFramesAreTheSameWhetherItsPassOrTheDirectorPreparesItsTree)
{
    // Alone in their phase the animators' pass prepares each tree just before evaluating it; a
    // graph of another player there has the director prepare every tree first. The trigger's
    // transition brings the tree new playables in the middle of the run.
    RuntimeAnimatorController* controller = TwoStates();
    const auto run = [&]() {
        Animator* animator = Rig(controller);
        Transform* own = arm;
        Transform* root = rig;
        std::vector<float> trace;
        for (int frame = 0; frame < 8; ++frame)
        {
            if (frame == 3)
                animator->SetTrigger(Hash("Go"));
            Frame(frame == 5 ? 0.0f : 0.15f);
            trace.insert(trace.end(), {own->GetLocalPosition().x, own->GetLocalPosition().y, root->GetLocalScale().x});
            trace.push_back(static_cast<float>(animator->GetCurrentAnimatorStateInfo(0).nameHash));
        }
        return trace;
    };
    const std::vector<float> alone = run();
    EXPECT_NEAR(alone[1 * 4], 0.3f, 1e-4f) << "the second frame's arm";
    EXPECT_NEAR(alone[7 * 4 + 1], 2.0f, 1e-4f) << "Pulse holds the arm up";

    auto* other = static_cast<PreAnimationPlayer*>(ProduceObject<PreAnimationPlayer>(kMemBaseObject, kCreateObjectDefault));
    AnimationMixerPlayable root;
    other->Play(&root, nullptr);
    const DirectorManager& director = *DirectorManager::Instance();
    EXPECT_EQ(director.PrepareList(kDirectorPreAnimation, true).size() + director.PrepareList(kDirectorPreAnimation, false).size(), 2u)
        << "the first run's animator and the other player";
    EXPECT_EQ(run(), alone);
    other->ReleaseOnMainThread();
    DeleteObjectMemory(other);
}

TEST_F(AnimatorTest, VersionTwoDataTurnsTheAnimatePhysicsFlagIntoTheUpdateMode)
{
    struct Case
    {
        int version;
        bool physics;
        int mode;
    };
    for (const Case& c : {Case{2, true, kAnimatorAnimatePhysics}, Case{2, false, kAnimatorNormal}, Case{1, true, kAnimatorAnimatePhysics},
                          Case{3, true, kAnimatorUnscaledTime}})
    {
        SCOPED_TRACE(c.version);
        AnimatorVersion2 old;
        old.version = c.version;
        old.m_AnimatePhysics = c.physics;
        Animator current(kMemBaseObject, kCreateObjectDefault);
        current.SetUpdateMode(kAnimatorUnscaledTime);
        Convert(old, current);
        EXPECT_EQ(current.GetUpdateMode(), c.mode) << "version 3 keeps the value it has";
        EXPECT_EQ(current.GetCullingMode(), 1);
    }
}

TEST_F(AnimatorTest, AControllerThatFailsItsChecksLoadsAsMissing)
{
    struct Case
    {
        const char* what;
        void (*damage)(RuntimeAnimatorController&);
        const char* message;
    };
    const Case cases[] = {
        {"a transition to no state", [](RuntimeAnimatorController& c) { c.Layers()[0].states[0].transitions[0].destination = 9; },
         "a transition of state 'Idle' leads to no state"},
        {"a clip index past the list", [](RuntimeAnimatorController& c) { c.Layers()[0].states[1].clip = 2; },
         "state 'Pulse' plays a clip it does not list"},
        {"a condition on no parameter", [](RuntimeAnimatorController& c) { c.Parameters()[0].name = "Went"; },
         "a condition of state 'Idle' names no parameter 'Go'"},
        {"no layer", [](RuntimeAnimatorController& c) { c.Layers().clear(); }, "it has no layer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RuntimeAnimatorController* controller = TwoStates();
        c.damage(*controller);
        EntryLog log;
        EXPECT_FALSE(controller->Build());
        EXPECT_EQ(log.Count(std::string("The animator controller 'Pulsing' cannot be used: ") + c.message), 1);
        EXPECT_EQ(controller->GetConstant(), nullptr);
        EXPECT_EQ(controller->GetBindingConstant(), nullptr);
        Animator* animator = Rig(controller);
        EXPECT_FALSE(animator->IsBound());
        Frame(0.25f);
        EXPECT_EQ(arm->GetLocalPosition().x, 0.0f) << "nothing is evaluated";
    }
}

TEST_F(AnimatorTest, ManagedCallsGiveTheNativeAnswers)
{
    Animator* native = Rig(TwoStates());
    rt::Ref<OlvexEngine::Animator> animator(rt::CastObject<OlvexEngine::Animator>(ManagedWrapperOf(native)));
    ASSERT_NE(animator.get(), nullptr);
    EXPECT_EQ(OlvexEngine::Animator::StringToHash(rt::Ref<rt::String>()), 0);
    EXPECT_EQ(OlvexEngine::Animator::StringToHash(Text("")), 0);
    EXPECT_EQ(OlvexEngine::Animator::StringToHash(Text("Pulse")), Hash("Pulse"));

    animator->Play(Text("Pulse"), 0, 0.0f);
    Frame(0.0f);
    OlvexEngine::AnimatorStateInfo byName = animator->GetCurrentAnimatorStateInfo(0);
    animator->Play(OlvexEngine::Animator::StringToHash(Text("Idle")), 0, 0.0f);
    Frame(0.0f);
    animator->Play(Hash("Pulse"), 0, 0.0f);
    Frame(0.0f);
    OlvexEngine::AnimatorStateInfo byHash = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(std::memcmp(&byName, &byHash, sizeof(byName)), 0) << "Play by name is Play by its hash";
    EXPECT_EQ(byName.m_Name, Hash("Pulse"));
    for (const char* name : {"Pulse", "Base Layer.Pulse"})
        EXPECT_TRUE(byName.MatchesName(Text(name))) << name;
    byName.m_Path = Hash("Sub.Pulse");
    EXPECT_TRUE(byName.MatchesName(Text("Sub.Pulse"))) << "the path hash counts too";
    EXPECT_FALSE(byName.MatchesName(Text("Idle")));
    EXPECT_TRUE(byName.MatchesTag(Text("Loud")));
    EXPECT_FALSE(byName.MatchesTag(Text("Quiet")));

    animator->Play(Hash("Idle"), 0, 0.0f);
    Frame(0.0f);
    animator->SetTrigger(Text("Go"));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).m_Name, Hash("Pulse"));

    DestroyObjectImmediateChecked(native, 0);
    EXPECT_TRUE(RaisesNullReference([&] { animator->SetTrigger(Text("Go")); }));
    EXPECT_TRUE(RaisesNullReference([&] { animator->GetCurrentAnimatorStateInfo(0); }));
    EXPECT_TRUE(RaisesNullReference([&] { animator->Play(1, 0, 0.0f); }));
}
} // namespace animator_tests
