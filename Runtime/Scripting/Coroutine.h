#pragma once
// Coroutine: one running managed enumerator of a ScriptBehaviour. Each step calls MoveNext and
// then reads Current, which says when the next step is due (next frame, after seconds, after the
// fixed step, at the end of the frame, when another coroutine ends, when an asynchronous operation
// finishes). The record is owned jointly
// by whatever will resume it through a plain reference count (main thread only) and listed in its
// behaviour's circular list. A managed Coroutine object may point at it; then its finalizer frees
// an ended record.
//
// Threads: main thread only.
// Failures: a missing MoveNext/Current, an inactive game object or an unknown name start nothing
// and report; a managed exception in MoveNext or Current ends the coroutine (logged by the call).

#include "Runtime/Scripting/ScriptApi.h"

class AsyncOperation;
class ScriptBehaviour;

class Coroutine
{
public:
    static Coroutine* Create(ScriptBehaviour* behaviour, rt::Object* enumerator, ScriptMethod method, int flag);
    static void Step(Coroutine* coroutine);
    // Delayed-call callback: steps the record when the object is still its behaviour.
    static void Continue(Object* object, void* record);
    // Cleanup of every scheduled continuation: one reference less.
    static void Release(void* record);
    static void Stop(Coroutine* coroutine);
    static void ReleaseFromWrapper(Coroutine* coroutine);
    static rt::Object* WrapForScript(Coroutine* coroutine);

    bool IsInList() const { return m_Next != nullptr; }
    bool IsDone() const { return m_Done != 0; }
    int RefCount() const { return m_RefCount; }
    ScriptBehaviour* Behaviour() const { return m_Behaviour; }
    const char* MethodName() const;
    rt::Object* Enumerator() const { return m_Handle != 0 ? ScriptApi::HandleTarget(m_Handle) : nullptr; }

    Coroutine* m_Previous = nullptr;
    Coroutine* m_Next = nullptr;

private:
    void ProcessCurrent();
    void WaitFor(AsyncOperation* operation);
    void DropAsyncOperation();
    void End();
    void Unlink();

    ScriptObjectHandle m_Handle = 0; // the enumerator, strong
    ScriptMethod m_Method;
    ScriptMethod m_MoveNext;
    ScriptMethod m_Current;
    ScriptBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    int32_t m_ReferencedByWrapper = 0;
    uint8_t m_Done = 0;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr; // one counted reference, kept until the end

    friend class ScriptBehaviour;
    friend void DetachCoroutineList(ScriptBehaviour& behaviour);
};

// Leaves every listed record without owner and list (the behaviour's destruction).
void DetachCoroutineList(ScriptBehaviour& behaviour);
