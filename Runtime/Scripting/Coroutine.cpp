/*
 * Drives managed enumerators one yield at a time. Create lists a record with its behaviour and
 * steps it at once; Step calls MoveNext, and ProcessCurrent turns the yielded value into a pending
 * resumption: a delayed call, another coroutine, an asynchronous operation or a web request.
 * Continue later leads back into Step. A pending resumption owns one reference, taken before it is
 * set up, so a record that nothing will resume drops to zero and goes through End. The
 * ScriptBehaviour methods at the bottom start, find and stop records through the behaviour's
 * circular list.
 */
#include "Runtime/Scripting/Coroutine.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Runtime/Persistence/WebStreams/WWW.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"

#include <cstring>
#include <vector>

namespace
{

InstanceID OwnerID(const ScriptBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

// The caller has already taken a reference for the scheduled call. Without a manager nothing would
// ever give it back, so it is released here and the coroutine can end.
void Schedule(Coroutine* coroutine, InstanceID owner, int mode, float delay)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Schedule(&Coroutine::Continue, owner, coroutine, &Coroutine::Release, mode, delay, 0.0f);
    else
        Coroutine::Release(coroutine);
}

constexpr int kNextFrame = kDelayedCallUpdate | kDelayedCallNextFrame; // 10

// Wait objects and native handles are read by position, not by field name, so the value needed
// must be the first field that ClassFields lists.
ScriptField FirstInstanceField(ScriptClass klass)
{
    std::vector<ScriptField> fields;
    ScriptApi::ClassFields(klass, fields);
    return fields.empty() ? nullptr : fields.front();
}

// The native pointer a managed handle keeps in its first field; null without one.
template <class T>
T* FirstPointerField(rt::Object* value, ScriptClass klass)
{
    ScriptField pointer = FirstInstanceField(klass);
    return pointer != nullptr ? *reinterpret_cast<T**>(reinterpret_cast<char*>(value) + ScriptApi::FieldOffset(pointer))
                              : nullptr;
}
} // namespace

const char* Coroutine::MethodName() const
{
    return m_Method.IsNull() ? "" : ScriptApi::MethodName(m_Method);
}

// Returns null both when the enumerator can't be started and when it has already run out during
// the first step, so null doesn't always mean failure.
Coroutine* Coroutine::Create(ScriptBehaviour* behaviour, rt::Object* enumerator, ScriptMethod method, int flag)
{
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    ScriptMethod moveNext, current;
    if (builtins != nullptr && enumerator != nullptr)
    {
        // Resolved once for the enumerator's own class and stored, so later steps need no lookup.
        moveNext = ScriptApi::VirtualMethodFor(enumerator, builtins->moveNext);
        current = ScriptApi::VirtualMethodFor(enumerator, builtins->getCurrent);
    }
    if (moveNext.IsNull() || current.IsNull())
    {
        const std::string message = method.IsNull()
                                        ? std::string("Coroutine couldn't be started!")
                                        : FormatToString("Coroutine '%s' couldn't be started!", ScriptApi::MethodName(method));
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeLog, OwnerID(behaviour), 0);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->m_Handle = ScriptApi::NewHandle(enumerator);
    coroutine->m_Method = ScriptMethod{method.method, static_cast<uint8_t>(flag)};
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = behaviour;
    // This reference belongs to Create itself and keeps the record alive through the first Step.
    coroutine->m_RefCount = 1;

    // Appended at the end of the behaviour's circular list.
    Coroutine*& head = behaviour->CoroutineListHead();
    if (head == nullptr)
    {
        head = coroutine;
        coroutine->m_Previous = coroutine->m_Next = coroutine;
    }
    else
    {
        coroutine->m_Previous = head->m_Previous;
        coroutine->m_Next = head;
        // The old tail is reached through head->m_Previous, so this must come before that link is
        // overwritten. With A, B listed and C added: C points back to B and on to A, then B's next
        // and A's previous become C.
        head->m_Previous->m_Next = coroutine;
        head->m_Previous = coroutine;
    }
    Step(coroutine);
    // Read before Release, which may delete the record. An enumerator that yields null leaves 2
    // here (Create's and the delayed call's), so the record is returned; one that finishes at once
    // leaves 1, and Release ends it.
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    return count < 2 ? nullptr : coroutine;
}

// A null m_Next marks a record as unlisted, which makes a second call harmless. m_Behaviour must
// still be set when a listed record is unlinked, or the list head could keep pointing at it.
void Coroutine::Unlink()
{
    if (m_Next == nullptr)
        return;
    if (m_Behaviour != nullptr)
    {
        Coroutine*& head = m_Behaviour->CoroutineListHead();
        if (head == this)
            head = m_Next != this ? m_Next : nullptr;
    }
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
}

void Coroutine::Step(Coroutine* coroutine)
{
    // MoveNext runs script code that may stop this very coroutine. The extra reference keeps the
    // record valid until the count has been read.
    ++coroutine->m_RefCount;
    ScriptingInvocationNoArgs moveNext(coroutine->m_MoveNext);
    moveNext.target = ScriptApi::HandleTarget(coroutine->m_Handle);
    moveNext.contextInstanceId = OwnerID(coroutine->m_Behaviour);
    rt::Object* result = moveNext.Invoke();
    const bool raised = moveNext.exception != nullptr;
    // MoveNext returns a boxed bool; a null result counts as finished.
    const bool more = !raised && result != nullptr && *static_cast<bool*>(ScriptApi::UnboxAddress(result));
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    // A count of 1 means the step held the last reference, so Release has just ended the record
    // and it must not be touched. After an exception a waiter isn't stepped here; End lets go of
    // it when the last reference goes.
    if (count == 1 || raised)
        return;
    if (more)
    {
        // The behaviour is null when the coroutine was stopped or detached during MoveNext;
        // nothing more is scheduled then.
        if (coroutine->m_Behaviour != nullptr)
            coroutine->ProcessCurrent();
        return;
    }
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        // Both links are cleared before the waiter runs, because its step may set up a new wait,
        // and because End would otherwise release the same waiter again.
        waiter->m_WaitingFor = nullptr;
        coroutine->m_Waiter = nullptr;
        if (waiter->m_Behaviour != nullptr)
            Step(waiter);
        // Gives back the reference that ProcessCurrent took when the wait was linked.
        Release(waiter);
    }
}

// Each branch that arranges a resumption adds a reference first. A path that adds none leaves the
// coroutine with nothing to resume it, so it ends when the references already held are gone.
void Coroutine::ProcessCurrent()
{
    ScriptingInvocationNoArgs current(m_Current);
    current.target = ScriptApi::HandleTarget(m_Handle);
    current.contextInstanceId = OwnerID(m_Behaviour);
    rt::Object* value = current.Invoke();
    if (current.exception != nullptr)
        return;
    const InstanceID owner = OwnerID(m_Behaviour);
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    ScriptClass klass = value != nullptr ? ScriptApi::ObjectClass(value) : nullptr;
    auto is = [klass](ScriptClass base) { return klass != nullptr && base != nullptr && ScriptApi::IsSubclassOf(klass, base); };
    if (value == nullptr || builtins == nullptr)
    {
        // Counted before Schedule, which gives the reference straight back when there is no
        // manager.
        ++m_RefCount;
        Schedule(this, owner, kNextFrame, 0.0f);
    }
    else if (is(builtins->waitForSeconds))
    {
        ScriptField seconds = FirstInstanceField(builtins->waitForSeconds);
        const float delay = seconds != nullptr
                                ? *reinterpret_cast<const float*>(reinterpret_cast<const char*>(value) +
                                                                  ScriptApi::FieldOffset(seconds))
                                : 0.0f;
        ++m_RefCount;
        Schedule(this, owner, kNextFrame, delay);
    }
    else if (is(builtins->waitForFixedUpdate))
    {
        ++m_RefCount;
        Schedule(this, owner, kDelayedCallFixedStep, 0.0f);
    }
    else if (is(builtins->waitForEndOfFrame))
    {
        ++m_RefCount;
        Schedule(this, owner, kDelayedCallEndOfFrame, -1.0f);
    }
    else if (is(builtins->coroutine))
    {
        Coroutine* other = FirstPointerField<Coroutine>(value, builtins->coroutine);
        // An ended record can still be read here because End leaves a wrapped one undeleted.
        // Nothing is left to wait for, so the next step runs immediately, nested inside the
        // current one.
        if (other == nullptr || other->m_Done)
            Continue(m_Behaviour, this);
        else if (other->m_Waiter != nullptr)
            ReportLogEntry("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                           "wait for another coroutine!",
                           0, "", 0, kLogModeLog, owner, 0);
        else
        {
            // This reference belongs to the link between the two records. Step, End or Stop gives
            // it back, whichever breaks the link.
            ++m_RefCount;
            other->m_Waiter = this;
            m_WaitingFor = other;
        }
    }
    else if (AsyncOperation* operation = is(builtins->asyncOperation) ? FirstPointerField<AsyncOperation>(
                                                                             value, builtins->asyncOperation)
                                                                       : nullptr)
    {
        ++m_RefCount;
        WaitFor(operation);
    }
    else if (is(builtins->www))
    {
        // A disposed request (no native) leaves the coroutine where it is.
        if (::WWW* request = FirstPointerField<::WWW>(value, builtins->www))
        {
            ++m_RefCount;
            ::WWW::CallWhenDone(request, &Coroutine::Continue, m_Behaviour, this, &Coroutine::Release);
        }
    }
    else
    {
        // Any other yielded value waits one frame, as does an asynchronous operation object whose
        // native pointer is null, since that falls past its own branch.
        ++m_RefCount;
        Schedule(this, owner, kNextFrame, 0.0f);
    }
}

// The caller has taken the reference the wait holds.
void Coroutine::WaitFor(AsyncOperation* operation)
{
    const InstanceID owner = OwnerID(m_Behaviour);
    // A finished operation gets no completion; the coroutine goes on through a delayed call
    // instead.
    if (operation->IsDone())
    {
        Schedule(this, owner, kNextFrame, 0.0f);
        return;
    }
    // An operation has a single completion, so one set by another coroutine is left in place and
    // this coroutine merely waits a frame.
    if (operation->HasCompletion())
    {
        OLVEX_ERROR_OBJECT(owner, "This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.");
        Schedule(this, owner, kNextFrame, 0.0f);
        return;
    }
    operation->SetCompletion(&Coroutine::Continue, m_Behaviour, this, &Coroutine::Release);
    // Retained before the previous operation is released: if both are the same object, the reverse
    // order could drop its last reference.
    operation->Retain();
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    m_AsyncOperation = operation;
}

// A completion still pending is ours (a second coroutine never sets one): it is forgotten without
// its cleanup, whose reference the caller has already given back.
void Coroutine::DropAsyncOperation()
{
    if (m_AsyncOperation == nullptr)
        return;
    if (m_AsyncOperation->HasCompletion())
        m_AsyncOperation->SetCompletion(nullptr, nullptr, nullptr, nullptr);
    m_AsyncOperation->Release();
    m_AsyncOperation = nullptr;
}

void Coroutine::Continue(Object* object, void* record)
{
    Coroutine* coroutine = static_cast<Coroutine*>(record);
    // Stop and DetachCoroutineList clear m_Behaviour, so a continuation that still arrives
    // afterwards is reported, not run. The null test keeps a null object from matching a cleared
    // behaviour.
    if (coroutine->m_Behaviour != nullptr && coroutine->m_Behaviour == object)
        Step(coroutine);
    else
        ReportLogEntry("Coroutine continue failure", 0, "", 0, kLogModeError, 0, 0);
}

// The record may be gone on return, so callers read what they need beforehand, as Create and Step
// do with the count.
void Coroutine::Release(void* record)
{
    Coroutine* coroutine = static_cast<Coroutine*>(record);
    if (--coroutine->m_RefCount == 0)
        coroutine->End();
}

void Coroutine::End()
{
    m_Done = 1;
    // Step has already cleared m_Waiter after a normal finish. A waiter found here belongs to a
    // coroutine that ended early; it loses its reference without being stepped and may end in
    // turn.
    if (Coroutine* waiter = m_Waiter)
    {
        m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (m_WaitingFor != nullptr)
    {
        m_WaitingFor->m_Waiter = nullptr;
        m_WaitingFor = nullptr;
    }
    // Has to precede the clearing of m_Behaviour, through which Unlink finds the list head.
    Unlink();
    m_Behaviour = nullptr;
    DropAsyncOperation();
    if (m_Handle != 0)
        ScriptApi::FreeHandle(m_Handle);
    m_Handle = 0;
    // A managed object may still point at the record, in which case ReleaseFromWrapper deletes it
    // later.
    if (!m_ReferencedByWrapper)
        delete this;
}

// Unlinks the record and takes back the reference of a wait on a coroutine or an asynchronous
// operation. Delayed calls are not handled here; the ScriptBehaviour methods cancel those first.
// Release comes last in each branch because it may delete the record.
void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->Unlink();
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
        Release(coroutine);
    }
    else if (coroutine->m_AsyncOperation != nullptr && coroutine->m_AsyncOperation->HasCompletion())
    {
        // The pending completion's reference: the operation forgets it, so its cleanup never runs.
        coroutine->m_AsyncOperation->SetCompletion(nullptr, nullptr, nullptr, nullptr);
        Release(coroutine);
    }
}

void Coroutine::ReleaseFromWrapper(Coroutine* coroutine)
{
    if (!coroutine->m_ReferencedByWrapper)
        return;
    // While references remain, only the flag is cleared and End will delete the record. At zero
    // End has already run and kept it for the wrapper, so it is deleted below.
    if (coroutine->m_RefCount != 0)
    {
        coroutine->m_ReferencedByWrapper = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        ReportLogEntry("coroutine->IsInList()", 0, "", 0, kLogModeError, 0, 0);
        // Deleting a listed record would leave its neighbours pointing at freed memory.
        coroutine->Unlink();
    }
    delete coroutine;
}

rt::Object* Coroutine::WrapForScript(Coroutine* coroutine)
{
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    if (coroutine == nullptr || builtins == nullptr || builtins->coroutine == nullptr)
        return nullptr;
    ScriptField pointer = FirstInstanceField(builtins->coroutine);
    rt::Object* wrapper = ScriptApi::NewObject(builtins->coroutine);
    if (wrapper == nullptr || pointer == nullptr)
        return nullptr;
    // Set only once the wrapper exists and has a field for the pointer; otherwise End would keep a
    // record that no wrapper could release.
    coroutine->m_ReferencedByWrapper = 1;
    *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + ScriptApi::FieldOffset(pointer)) = coroutine;
    return wrapper;
}

void DetachCoroutineList(ScriptBehaviour& behaviour)
{
    Coroutine*& head = behaviour.CoroutineListHead();
    while (head != nullptr)
    {
        // Copied because head is a reference to the list's own pointer, which Unlink moves on.
        // That is also what ends the loop. Reference counts stay as they are, so pending
        // resumptions can still release their records.
        Coroutine* first = head;
        first->Unlink();
        first->m_Behaviour = nullptr;
    }
}

// --- ScriptBehaviour's coroutine members ---------------------------------------------------------------

Coroutine* ScriptBehaviour::StartCoroutineIfEnumerator(ScriptMethod method, rt::Object* result)
{
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    ScriptType returnType = ScriptApi::MethodReturnType(method);
    // The method's declared return type decides, not the class of the result: a method declared to
    // return some other type starts nothing, even if its result is an enumerator.
    if (builtins == nullptr || returnType == nullptr || ScriptApi::ClassFromType(returnType) != builtins->iEnumerator)
        return nullptr;
    return Coroutine::Create(this, result, method, method.flags);
}

rt::Object* ScriptBehaviour::StartCoroutineWithEnumerator(rt::Object* enumerator)
{
    if (!IsActiveOnGameObject())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Coroutine couldn't be started because the the game object '%s' is inactive!",
                           GetObjectName());
        return nullptr;
    }
    // With no method given, the record has no method name for StopCoroutineByName to match.
    return Coroutine::WrapForScript(Coroutine::Create(this, enumerator, ScriptMethod{}, 0));
}

rt::Object* ScriptBehaviour::StartCoroutineByName(const char* name, rt::Object* argument)
{
    if (!IsActiveOnGameObject())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                           GetObjectName());
        return nullptr;
    }
    ScriptMethod method = FindMethod(name);
    if (method.IsNull())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    ScriptException* exception = nullptr;
    rt::Object* result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, ScriptApi::ManagedInstanceId(Instance()), std::string());
        return nullptr;
    }
    // A method that doesn't return an enumerator has simply run once by now; the result is null
    // and no coroutine exists.
    return result != nullptr ? Coroutine::WrapForScript(StartCoroutineIfEnumerator(method, result)) : nullptr;
}

namespace
{
bool ContinuationNamed(void* record, void* name)
{
    return std::strcmp(static_cast<Coroutine*>(record)->MethodName(), static_cast<const char*>(name)) == 0;
}
} // namespace

void ScriptBehaviour::StopCoroutineByName(const char* name)
{
    // Cancels delayed continuations by name. A coroutine waiting on another coroutine or an
    // operation has none, which is why the list is searched as well.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Cancel(GetInstanceID(), &Coroutine::Continue, &ContinuationNamed, const_cast<char*>(name));
    Coroutine* head = m_Coroutines;
    for (Coroutine* c = head; c != nullptr;)
    {
        if (std::strcmp(c->MethodName(), name) == 0)
        {
            Coroutine::Stop(c);
            // Stop has unlinked c and may have deleted it, so the walk can't go on from it.
            return;
        }
        // The list is circular, so the walk ends on coming back to head, not at a null link.
        c = c->m_Next != head ? c->m_Next : nullptr;
    }
}

void ScriptBehaviour::StopAllCoroutines()
{
    if (m_Coroutines == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Cancel(GetInstanceID(), &Coroutine::Continue, nullptr, nullptr);
    // Stop unlinks the head record each time, so the list shrinks until its head is null.
    while (m_Coroutines != nullptr)
        Coroutine::Stop(m_Coroutines);
}

int ScriptBehaviour::CoroutineCount() const
{
    int count = 0;
    // A single record is its own next, which equals the head, so the count stops at 1.
    for (Coroutine* c = m_Coroutines; c != nullptr; c = c->m_Next != m_Coroutines ? c->m_Next : nullptr)
        ++count;
    return count;
}
