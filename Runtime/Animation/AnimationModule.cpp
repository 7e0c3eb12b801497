// The animation module: the update lists, the module object the engine reaches animation
// through, the state provider of the peer networking, and the class and module registration.

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Movanto/AnimatorServices.h"
#include "Runtime/Animation/Movanto/KnownValues.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Runtime/Animation/Director.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptInvokes.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/TimeManager.h"

#include <cstring>

namespace
{
// Ties animation to the engine's start, shutdown and player loop. PublishAnimationClasses hands
// over the class callbacks, which create and free the update lists and the network provider, and
// the module hooks, which do the same for the binding registry and the module object. A legacy
// pass runs from MovantoAnimation through the shared s_UpdateLists to UpdateList, which advances
// each component on the normal or the fixed-step list. The network provider copies state flags,
// weights and times to and from flat records, and a further binding lets curves switch script
// behaviours on and off.
AnimationUpdateLists* s_UpdateLists = nullptr;

void MakeEmpty(AnimationListNode& head)
{
    // An empty list is a head linked to itself both ways, so inserting and unlinking need no null
    // tests.
    head.previous = head.next = &head;
}

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object& animation) override { return static_cast<Animation&>(animation).GetStateCount(); }

    // Each record takes 12 bytes: the enabled flag in byte 0, three zero bytes, the weight as a
    // float at 4 and the time as a float at 8. Record 2 therefore starts at byte 24.
    void ReadStates(Object& object, void* records, int count) override
    {
        auto& animation = static_cast<Animation&>(object);
        // The states are built before they are counted. Records carry no names and pair with
        // states by index alone, so sender and receiver need the same states in the same order.
        animation.BuildStates();
        auto* bytes = static_cast<uint8_t*>(records);
        // Stops at the shorter of the two: with count 5 and 3 states, the last 24 bytes of the
        // buffer stay as the caller left them.
        for (int i = 0; i < count && i < static_cast<int>(animation.States().size()); ++i, bytes += 12)
        {
            const AnimationState& state = *animation.States()[static_cast<size_t>(i)];
            const float weight = state.GetWeight();
            const float time = static_cast<float>(state.GetTime());
            // Clears the three bytes after the flag too, so that no leftover memory goes out with
            // the record.
            std::memset(bytes, 0, 4);
            bytes[0] = state.IsEnabled() ? 1 : 0;
            // Copied bytewise because the buffer is untyped and need not be aligned for floats.
            std::memcpy(bytes + 4, &weight, 4);
            std::memcpy(bytes + 8, &time, 4);
        }
    }

    void WriteStates(Object& object, const void* records, int count) override
    {
        auto& animation = static_cast<Animation&>(object);
        animation.BuildStates();
        const auto* bytes = static_cast<const uint8_t*>(records);
        // Surplus records are ignored, and states beyond count keep their present values.
        for (int i = 0; i < count && i < static_cast<int>(animation.States().size()); ++i, bytes += 12)
        {
            AnimationState& state = *animation.States()[static_cast<size_t>(i)];
            float weight = 0.0f;
            float time = 0.0f;
            std::memcpy(&weight, bytes + 4, 4);
            std::memcpy(&time, bytes + 8, 4);
            state.SetEnabled(bytes[0] != 0);
            state.SetWeight(weight, false);
            state.SetTime(time);
        }
    }
};

AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

// The "m_Enabled" flag of a script behaviour, through the scripting area's binding: a curve value
// within 0.001 of zero switches the behaviour off, any other on.
class ScriptEnabledAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValueSlot& slot) override
    {
        // The scripting area's binding is looked up on each call and may be absent; the value then
        // reads as 0, as it does for a slot without a target.
        const ScriptBehaviourPropertyBinding* binding = ScriptBehaviourEnabledBinding();
        ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(slot.target);
        return binding != nullptr && behaviour != nullptr ? binding->GetFloatValue(*behaviour) : 0.0f;
    }
    void SetFloatValue(const BoundValueSlot& slot, float value) override
    {
        const ScriptBehaviourPropertyBinding* binding = ScriptBehaviourEnabledBinding();
        if (ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(slot.target); binding != nullptr && behaviour != nullptr)
            binding->SetFloatValue(*behaviour, value);
    }
    // The flag is a number, so object-reference curves have nothing to write or read here.
    void SetObjectValue(const BoundValueSlot&, int32_t) override {}
    int32_t GetObjectValue(const BoundValueSlot&) override { return 0; }
    bool ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key) override
    {
        const ScriptBehaviourPropertyBinding* binding = ScriptBehaviourEnabledBinding();
        // The scripting binding decides whether the attribute name and the kind of curve are
        // acceptable; without it, nothing parses.
        if (binding == nullptr || attribute == nullptr || !binding->GenerateBinding(attribute, objectReference))
            return false;
        key.attribute = movanto::BindingId("m_Enabled");
        return true;
    }
    int32_t BindValue(Object& target, const CurveBindingKey&, void*&) override
    {
        // The getter and setter cast the slot's target to ScriptBehaviour unchecked, so objects of
        // any other class have to be turned down here.
        const ScriptBehaviourPropertyBinding* binding = ScriptBehaviourEnabledBinding();
        return binding != nullptr && target.ClassIDOfInstance() == kClassID_ScriptBehaviour ? binding->ValueTypeCode()
                                                                                            : kBoundValueUnbound;
    }
};

ScriptEnabledAnimationBinding& ScriptEnabledBinding()
{
    // One instance for the whole run: the registry is given its address, and it outlives the
    // module object.
    static ScriptEnabledAnimationBinding binding;
    return binding;
}

// The module object: the player loop reaches the legacy animation pass through it, the
// skinned-mesh renderers the avatar skeletons and the animators' fences, other areas the binding
// registry.
class MovantoAnimation : public IAnimation
{
public:
    void UpdateLegacyAnimations() override
    {
        // The lists exist only between class initialisation and cleanup; outside that span a pass
        // does nothing.
        if (s_UpdateLists != nullptr)
            s_UpdateLists->Update();
    }
    void Cleanup() override {}
    bool MapBonesToSkeleton(AnimatorServices& animator, const int32_t* boneHashes, int count, uint16_t* outIndices) override
    {
        return movanto::MapBonesToSkeleton(animator, boneHashes, count, outIndices);
    }
    void RegisterBinding(int classID, int bindingIndex, IAnimationBinding* binding) override
    {
        // Without a registry the binding is dropped silently, so registration has to follow the
        // registry's creation.
        if (AnimationBindingRegistry* registry = AnimationBindingRegistryInstance())
            RegisterAnimationBinding(*registry, classID, bindingIndex, binding);
    }
    // Points at the animator's own fence, so the pointer must not be kept beyond the animator's
    // life.
    JobGroupHandle* GetJobFence(AnimatorServices& animator) override { return &animator.JobFence(); }
};

// The skinned renderers fill the module's skinning record: one layout for both sides.
static_assert(sizeof(SkinMatrixJobRecord) == sizeof(movanto::SkinningJobRecord) &&
              offsetof(SkinMatrixJobRecord, mapping) == offsetof(movanto::SkinningJobRecord, boneIndices) &&
              offsetof(SkinMatrixJobRecord, rootIndex) == offsetof(movanto::SkinningJobRecord, rootIndex) &&
              offsetof(SkinMatrixJobRecord, count) == offsetof(movanto::SkinningJobRecord, boneCount) &&
              offsetof(SkinMatrixJobRecord, meshData) == offsetof(movanto::SkinningJobRecord, sharedMeshData) &&
              offsetof(SkinMatrixJobRecord, output) == offsetof(movanto::SkinningJobRecord, output));

// A checked cast: an object that does not implement AnimatorServices gives null instead of a bad
// pointer.
AnimatorServices* AnimatorServicesOf(Object& animator) { return dynamic_cast<AnimatorServices*>(&animator); }

void CreateAnimationModule()
{
    // Order matters: RegisterBinding needs the registry, and the registrations below reach it
    // through the interface set on the next line.
    CreateAnimationBindingRegistry();
    SetAnimationInterface(OLVEX_NEW(MovantoAnimation, kMemAnimation)());
    AnimationInterface()->RegisterBinding(kClassID_ScriptBehaviour, ScriptBehaviourPropertyBinding::kBindingKind,
                                          &ScriptEnabledBinding());
    // The renderer class initialises before the engine makes its modules, so its bindings (material
    // slots and material properties) found no module then: they join here.
    RegisterRendererAnimationBindings();
    SetSkinnedMeshAnimatorHooks(SkinnedMeshAnimatorHooks{&AnimatorServicesOf, &movanto::SkinningMatrixJob});
}

void DestroyAnimationModule()
{
    // Nothing to undo when the module was never made or is already gone.
    IAnimation* module = AnimationInterface();
    if (module == nullptr)
        return;
    module->Cleanup();
    // Hooks and interface are withdrawn before the object is deleted, so no caller can reach it
    // through them afterwards. The registry goes last, mirroring its creation first.
    SetSkinnedMeshAnimatorHooks(SkinnedMeshAnimatorHooks{});
    SetAnimationInterface(nullptr);
    OLVEX_DELETE(module, kMemAnimation);
    DestroyAnimationBindingRegistry();
}

void InitializeAnimationClass()
{
    // The null tests here and for the provider keep a repeated call from replacing, and leaking,
    // the existing object.
    if (s_UpdateLists == nullptr)
        s_UpdateLists = OLVEX_NEW(AnimationUpdateLists, kMemAnimation)();
    if (s_NetworkProvider == nullptr)
    {
        s_NetworkProvider = OLVEX_NEW(AnimationStateNetworkProvider, kMemAnimation)();
        SetAnimationStateNetworkInterface(s_NetworkProvider);
    }
    // The director, with the node pool playables take their ports from, exists from the start.
    DirectorManager::Create();
    // The generic binding names are hashed and sorted once, before any animator binds.
    movanto::GenericBindings();
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void CleanupAnimationClass()
{
    if (s_UpdateLists != nullptr)
    {
        // Components still listed lose their links with the lists.
        for (bool physics : {false, true})
        {
            AnimationListNode& head = s_UpdateLists->List(physics);
            // Takes nodes off the front until the head points to itself. Only head.next is kept
            // right, which is enough as the head is about to be deleted: with A and B listed, A is
            // cut loose first, then B.
            while (head.next != &head)
            {
                AnimationListNode* node = head.next;
                head.next = node->next;
                // Null links mark the component as unlisted, so it holds no pointer into the heads
                // freed below.
                node->previous = node->next = nullptr;
            }
        }
        OLVEX_DELETE(s_UpdateLists, kMemAnimation);
        s_UpdateLists = nullptr;
    }
    if (s_NetworkProvider != nullptr)
    {
        // Withdrawn first, so the networking does not keep a pointer to the deleted provider.
        SetAnimationStateNetworkInterface(nullptr);
        OLVEX_DELETE(s_NetworkProvider, kMemAnimation);
        s_NetworkProvider = nullptr;
    }
    ClearGeneratedTypeTreeCache();
    DirectorManager::Destroy();
}
} // namespace

// Both heads must be linked to themselves before the first Count or UpdateList, which follow the
// links without null tests.
AnimationUpdateLists::AnimationUpdateLists()
{
    MakeEmpty(m_Normal);
    MakeEmpty(m_Physics);
}

// Null before the class is initialised and after its cleanup, so callers have to test the result.
AnimationUpdateLists* GetAnimationUpdateLists()
{
    return s_UpdateLists;
}

// Walks the whole ring, so the cost grows with the number of listed components.
int AnimationUpdateLists::Count(bool physics) const
{
    const AnimationListNode& head = physics ? m_Physics : m_Normal;
    int count = 0;
    for (const AnimationListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

void AnimationUpdateLists::Update()
{
    const TimeManager* time = TimeManagerInstance();
    // A call from inside a fixed step serves the physics list, any other call the normal one.
    // Without a time manager it is the normal list at time 0.
    const bool physics = time != nullptr && time->IsInsideFixedStep();
    UpdateList(physics, time != nullptr ? time->GetTime() : 0.0);
}

void AnimationUpdateLists::UpdateList(bool physics, double time)
{
    AnimationListNode& list = List(physics);
    // More than a shortcut: moving an empty list would leave local.next pointing at the list's own
    // head, and the loop would take that head for a component.
    if (list.next == &list)
        return;
    // The whole list moves onto a local head; each component goes back before its update, so
    // those that join during the pass wait for the next one.
    AnimationListNode local;
    // The end nodes are relinked to the local head before the old one is emptied. With A and B
    // listed, the ring becomes local, A, B, local, and list is empty.
    local.next = list.next;
    local.previous = list.previous;
    local.next->previous = &local;
    local.previous->next = &local;
    MakeEmpty(list);
    while (local.next != &local)
    {
        // Read afresh from the local head each turn, so a waiting component that an earlier update
        // took off the ring is not visited.
        AnimationListNode* node = local.next;
        local.next = node->next;
        node->next->previous = &local;
        // Appending at the tail keeps the components in the same order from pass to pass.
        node->previous = list.previous;
        node->next = &list;
        list.previous->next = node;
        list.previous = node;
        // Comes last because the update may unlink or destroy the component; the node is not
        // touched after it.
        node->owner->AdvanceAndSample(time);
    }
}

void PublishAnimationClasses()
{
    PublishAnimationClipClass();
    PublishAnimatorClasses();
    // Hands over function addresses: the lists and the provider come into being when the engine
    // runs the initialise callback.
    PublishClassCallbacks(kClassID_Animation, &ProduceObject<Animation>, sizeof(Animation), &InitializeAnimationClass,
                          nullptr, &CleanupAnimationClass);
    SetEngineModuleHooks(kModuleAnimation, EngineModuleHooks{&CreateAnimationModule, &DestroyAnimationModule});
    SetManagedApiAreaPresent(ManagedApiArea::Animation, true);
}
