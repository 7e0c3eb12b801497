#pragma once
// What a coroutine hands back to the engine, and the other small managed classes that are each a
// contract with native code:
// - YieldInstruction and its subclasses WaitForSeconds (delaySeconds, read by the coroutine
//   machinery), WaitForFixedUpdate and WaitForEndOfFrame (recognised by class);
// - Coroutine: the script's handle of a running engine coroutine (nativePtr = the record). Only
//   the engine makes them; the finalizer hands the record back (ReleaseCoroutine);
// - AsyncOperation: the script's handle of an engine operation that finishes over several frames
//   (nativePtr = one counted reference, dropped by the finalizer);
// - ScriptableObject: an engine-backed script object without a game object;
// - UnhandledExceptionHandler: logs an exception that escaped every handler, then lets the engine
//   react.
// Layouts: every nativePtr is the first instance field, as the engine reads it.
// Threads: main thread, except the unhandled-exception handler (the thread the exception escaped
// on). Failures: natives' exceptions pass through unchanged.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Platform/Ravlet/UnhandledException.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

namespace OlvexEngine
{
class YieldInstruction : public rt::Object
{
    OLX_CLASS(YieldInstruction, rt::Object)
public:
    void ctor() {}
};

class WaitForSeconds : public YieldInstruction
{
    OLX_CLASS(WaitForSeconds, YieldInstruction)
public:
    float delaySeconds;
    void ctor(float seconds) { delaySeconds = seconds; }
};

class WaitForFixedUpdate : public YieldInstruction
{
    OLX_CLASS(WaitForFixedUpdate, YieldInstruction)
};

class WaitForEndOfFrame : public YieldInstruction
{
    OLX_CLASS(WaitForEndOfFrame, YieldInstruction)
};

class Coroutine : public YieldInstruction
{
    OLX_CLASS(Coroutine, YieldInstruction)
public:
    void* nativePtr;
    void ReleaseCoroutine();
    void Finalize() override;
};

class AsyncOperation : public YieldInstruction
{
    OLX_CLASS(AsyncOperation, YieldInstruction)
public:
    void* nativePtr;
    void InternalDestroy();
    float get_progress();
    void Finalize() override;
};

// A bundle's creation: its bundle once loaded; the compatibility checks can be switched off.
// Without an operation, assetBundle is null (no exception); the other members raise
// NullReferenceException "GetRef".
class AssetBundleCreateRequest : public AsyncOperation
{
    OLX_CLASS(AssetBundleCreateRequest, AsyncOperation)
public:
    void ctor() {}
    rt::Ref<OlvexEngine::Object> get_assetBundle();
    void DisableCompatibilityChecks();
};

// A load from a bundle: its first asset, and all of them in load order.
class AssetBundleRequest : public AsyncOperation
{
    OLX_CLASS(AssetBundleRequest, AsyncOperation)
public:
    void ctor() {}
    rt::Ref<OlvexEngine::Object> get_asset();
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> get_allAssets();
};

class ScriptableObject : public Object
{
    OLX_CLASS(ScriptableObject, Object)
public:
    // A managed `new`: the engine object is made and bound at once.
    void ctor() { Internal_CreateScriptableObject(this); }
    static void Internal_CreateScriptableObject(rt::Ref<ScriptableObject> self);
    static rt::Ref<ScriptableObject> CreateInstance(rt::Ref<rt::String> className);
    static rt::Ref<ScriptableObject> CreateInstance(rt::Ref<rt::Type> type) { return CreateInstanceFromType(type); }
    static rt::Ref<ScriptableObject> CreateInstanceFromType(rt::Ref<rt::Type> type);
    // A new T; an answer of another class raises InvalidCastException.
    template <class T>
    static rt::Ref<T> CreateInstance()
    {
        return CastTo<T>(rt::Ref<rt::Object>(CreateInstanceFromType(TypeOf<T>()).get()));
    }
};

// A scriptable object with nothing of its own: scripts make it where any will do.
class PlainScriptableObject : public ScriptableObject
{
    OLX_CLASS(PlainScriptableObject, ScriptableObject)
public:
    void ctor() { ScriptableObject::ctor(); }
};

class UnhandledExceptionHandler : public rt::Object
{
    OLX_CLASS(UnhandledExceptionHandler, rt::Object)
public:
    // The engine calls it by name once while the scripting manager wakes.
    static void RegisterUECatcher();
    static void HandleUnhandledException(rt::Ref<rt::Object> sender, rt::Ref<sys::UnhandledExceptionEventArgs> args);
    // Logs title + the exception's text as an error, then each inner exception with the second
    // title, outermost first.
    static void PrintException(rt::Ref<rt::String> title, rt::Ref<sys::Exception> exception);
    static void NativeUnhandledExceptionHandler();
};

// The two titles of the exception chain's log entries.
inline constexpr const char* kUnhandledExceptionTitle = "Unhandled Exception: ";
inline constexpr const char* kInnerExceptionTitle = "Inner Exception: ";
} // namespace OlvexEngine
