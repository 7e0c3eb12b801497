// State-machine behaviour messages: each message goes to the behaviours the controller lists for
// (state or machine id, layer), through the scripting bridge, while the sender stays ready.

#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"

namespace movanto
{
namespace
{
// The class cache's message slot of a message id; -1 for an id that names no message.
int StateMessageSlot(int32_t message)
{
    switch (message)
    {
    case kStateEnter:
        return kSlotStateEnter;
    case kStateExit:
        return kSlotStateExit;
    case kStateUpdate:
        return kSlotStateUpdate;
    case kStateMove:
        return kSlotStateMove;
    case kStateIK:
        return kSlotStateIK;
    case kStateMachineEnter:
        return kSlotStateMachineEnter;
    case kStateMachineExit:
        return kSlotStateMachineExit;
    default:
        return -1;
    }
}

// arguments: the built ones before the controller playable's object; stateInfo null for the
// machine messages.
bool SendToBehaviours(const StateMachineBehaviourSender& sender, uint32_t id, int32_t layer, int32_t message,
                      AnimationStateInfo* stateInfo)
{
    IStateMachineBehaviourSender* controller = sender.sender;
    if (controller == nullptr || !controller->IsReady() || !controller->HasStateMachineBehaviours())
        return false;
    const int32_t* indices = nullptr;
    uint32_t count = 0;
    if (!controller->GetBehaviourLookup(id, layer, &indices, &count))
        return false;
    const int32_t ownerID = sender.owner != nullptr ? sender.owner->GetInstanceID() : 0;
    bool any = false;
    for (uint32_t k = 0; k < count && controller->IsReady(); ++k)
    {
        const dynamic_array<int32_t>& behaviours = controller->GetStateMachineBehaviours();
        const int32_t index = indices[k];
        if (index < 0 || static_cast<size_t>(index) >= behaviours.size())
            continue;
        Object* object = FindLoadedObject(behaviours[static_cast<size_t>(index)]);
        auto* behaviour = object != nullptr && object->IsScriptInstance() ? static_cast<ScriptBehaviour*>(object) : nullptr;
        if (behaviour == nullptr || !behaviour->HasInstance() || !behaviour->GetEnabled())
            continue;
        const int slot = StateMessageSlot(message);
        if (slot < 0)
        {
            ReportLogEntryFormat(kLogModeWarning, ownerID, "", 0, "Unknow Message ID: %x", message);
            continue;
        }
        // The class cache found and checked the script's methods when the class was loaded.
        const ScriptMethod method = behaviour->Cache() != nullptr ? behaviour->Cache()->Method(slot) : ScriptMethod{};
        if (method.IsNull())
            continue;
        ScriptingInvocation invocation(method);
        invocation.target = behaviour->Instance();
        invocation.contextInstanceId = behaviour->GetInstanceID();
        invocation.arguments.AddObject(sender.owner != nullptr ? ManagedWrapperOf(sender.owner) : nullptr);
        // The script gets its own copy of the state info.
        AnimationStateInfo copy = stateInfo != nullptr ? *stateInfo : AnimationStateInfo{};
        if (stateInfo != nullptr)
        {
            invocation.arguments.AddStructReference(&copy);
            invocation.arguments.AddInt32(layer);
        }
        else
            invocation.arguments.AddInt32(static_cast<int32_t>(id));
        // A method taking one more parameter also gets the controller playable's object, which
        // this playable does not have (it is never made from a script).
        if (ScriptApi::MethodParameterCount(method) == invocation.arguments.Count() + 1)
            invocation.arguments.AddObject(nullptr);
        ScriptException* exception = nullptr;
        invocation.Execute(&exception);
        if (exception == nullptr)
            any = true;
    }
    return any;
}
} // namespace

bool SendStateMachineMessage(const StateMachineBehaviourSender& sender, uint32_t stateMachineID, int32_t layer,
                             int32_t message)
{
    return SendToBehaviours(sender, stateMachineID, layer, message, nullptr);
}

bool SendStateMessage(const StateMachineBehaviourSender& sender, const AnimationStateInfo& state, int32_t layer,
                      int32_t message)
{
    AnimationStateInfo info = state;
    return SendToBehaviours(sender, info.fullPathID, layer, message, &info);
}
} // namespace movanto
