/*
 * Implements the script-side handles for coroutines and asynchronous operations, the creation of
 * scriptable objects and the last-resort exception logger, then registers these classes with the
 * runtime. The handle methods are thin: they pass the managed object itself to an internal call,
 * and the native side finds its record through nativePtr. Finalizers give that record back before
 * the base finalizer's turn. An escaped exception is logged along its inner chain first, and only
 * then is the engine told.
 */
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/YieldInstructionsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// Expands the list of internal calls into the s_ slots used throughout this file; the unnamed
// namespace keeps them private to it.
OLVEX_YIELD_INSTRUCTIONS_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

void Coroutine::ReleaseCoroutine()
{
    s_ReleaseCoroutine(this);
}

void Coroutine::Finalize()
{
    // The release and the base finalizer are handed over as two separate steps, so a change to one
    // does not disturb the other.
    FinalizeReleasing([this] { ReleaseCoroutine(); }, [this] { YieldInstruction::Finalize(); });
}

void AsyncOperation::InternalDestroy()
{
    s_OperationDestroy(this);
}

// Nothing is cached: each read asks the engine again.
float AsyncOperation::get_progress()
{
    return s_OperationProgress(this);
}

rt::Ref<OlvexEngine::Object> AssetBundleCreateRequest::get_assetBundle()
{
    // The static_cast does no run-time check, so it relies on the native answering with an engine
    // object or null; null stays null.
    return rt::Ref<OlvexEngine::Object>(static_cast<OlvexEngine::Object*>(s_CreateRequestAssetBundle(this)));
}
void AssetBundleCreateRequest::DisableCompatibilityChecks() { s_CreateRequestDisableChecks(this); }
rt::Ref<OlvexEngine::Object> AssetBundleRequest::get_asset()
{
    return rt::Ref<OlvexEngine::Object>(static_cast<OlvexEngine::Object*>(s_RequestAsset(this)));
}
rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> AssetBundleRequest::get_allAssets() { return s_RequestAllAssets(this); }

// The two bundle request classes do not override this, so their references are dropped here too.
// The null test sits inside the release step, which leaves the base finalizer's step in place even
// for an empty handle.
void AsyncOperation::Finalize()
{
    // A handle the engine never filled, or one already released, holds nothing to give back.
    FinalizeReleasing(
        [this]
        {
            if (nativePtr != nullptr)
                InternalDestroy();
        },
        [this] { YieldInstruction::Finalize(); });
}

// Called from the constructor, so the managed object already exists; the native binds an engine
// object to it instead of returning a new one.
void ScriptableObject::Internal_CreateScriptableObject(rt::Ref<ScriptableObject> self)
{
    s_CreateScriptableObject(self.get());
}

rt::Ref<ScriptableObject> ScriptableObject::CreateInstance(rt::Ref<rt::String> className)
{
    // The class is picked by a name known only at run time, so the answer goes through CastObject
    // rather than the plain static_cast used for bundle results.
    return rt::Ref<ScriptableObject>(rt::CastObject<ScriptableObject>(s_CreateInstance(className.get())));
}

// The Type overload of CreateInstance and the template version both end up here.
rt::Ref<ScriptableObject> ScriptableObject::CreateInstanceFromType(rt::Ref<rt::Type> type)
{
    return rt::Ref<ScriptableObject>(rt::CastObject<ScriptableObject>(s_CreateInstanceFromType(type.get())));
}

// Every wake of a scripting manager calls it; the handler stays subscribed once.
void UnhandledExceptionHandler::RegisterUECatcher()
{
    rt::UnhandledExceptionEventHandler* handler =
        rt::MakeDelegate<void(rt::Ref<rt::Object>, rt::Ref<sys::UnhandledExceptionEventArgs>)>(
            &UnhandledExceptionHandler::HandleUnhandledException);
    // Removing before adding is what keeps repeated calls from stacking subscriptions, which would
    // log one exception several times. On the first call there is nothing to remove.
    rt::RemoveUnhandledExceptionHandler(handler);
    rt::AddUnhandledExceptionHandler(handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(rt::Ref<rt::Object>,
                                                         rt::Ref<sys::UnhandledExceptionEventArgs> args)
{
    rt::Ref<rt::Object> thrown = args->get_ExceptionObject();
    // The thrown object need not be a sys::Exception. Such an object has no text or inner chain to
    // print, so logging is skipped, but the native handler below still runs.
    if (rt::IsInstanceOf(thrown.get(), rt::ClassOf<sys::Exception>()))
        PrintException(rt::NewStringUtf8(kUnhandledExceptionTitle), rt::Ref<sys::Exception>(static_cast<sys::Exception*>(thrown.get())));
    NativeUnhandledExceptionHandler();
}

// Walks the inner exceptions in a loop, one log entry per exception. For A wrapping B wrapping C
// it logs three entries: A under the given title, then B and C under the inner title. The
// exception must not be null, as its text is read before any test.
void UnhandledExceptionHandler::PrintException(rt::Ref<rt::String> title, rt::Ref<sys::Exception> exception)
{
    while (true)
    {
        rt::Ref<rt::String> text(exception->ToString());
        Debug::LogError(rt::Ref<rt::Object>(sys::Str::Concat({title, text})));
        rt::Ref<sys::Exception> inner = exception->get_InnerException();
        if (!inner)
            return;
        // Both parameters were passed by value, so reusing them for the next round does not affect
        // the caller.
        exception = inner;
        title = rt::NewStringUtf8(kInnerExceptionTitle);
    }
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    s_NativeUnhandled();
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(YieldInstruction, "YieldInstruction", "OlvexEngine", rt::kEngineImageName)
{
    c.ctor(&YieldInstruction::ctor);
}

OLX_REGISTER_NAMED(WaitForSeconds, "WaitForSeconds", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Private for scripts, although the C++ member is public.
    c.field("delaySeconds", &WaitForSeconds::delaySeconds, rt::Private);
    c.ctor(&WaitForSeconds::ctor);
}

OLX_REGISTER_NAMED(WaitForFixedUpdate, "WaitForFixedUpdate", "OlvexEngine", rt::kEngineImageName)
{
    // No members are registered, since the class alone carries the meaning.
    c.sealed();
}

OLX_REGISTER_NAMED(WaitForEndOfFrame, "WaitForEndOfFrame", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
}

// No constructor is registered, in keeping with the rule that only the engine makes these.
OLX_REGISTER_NAMED(Coroutine, "Coroutine", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("nativePtr", &Coroutine::nativePtr, rt::Private);
    c.method("ReleaseCoroutine", &Coroutine::ReleaseCoroutine);
}

// Left unsealed because the two bundle request classes derive from it; they take nativePtr and
// progress from this registration.
OLX_REGISTER_NAMED(AsyncOperation, "AsyncOperation", "OlvexEngine", rt::kEngineImageName)
{
    c.field("nativePtr", &AsyncOperation::nativePtr, rt::Private);
    c.method("InternalDestroy", &AsyncOperation::InternalDestroy);
    c.property("progress", &AsyncOperation::get_progress);
}

OLX_REGISTER_NAMED(AssetBundleCreateRequest, "AssetBundleCreateRequest", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.ctor(&AssetBundleCreateRequest::ctor);
    c.property("assetBundle", &AssetBundleCreateRequest::get_assetBundle);
    c.method("DisableCompatibilityChecks", &AssetBundleCreateRequest::DisableCompatibilityChecks);
}

OLX_REGISTER_NAMED(AssetBundleRequest, "AssetBundleRequest", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.ctor(&AssetBundleRequest::ctor);
    c.property("asset", &AssetBundleRequest::get_asset).property("allAssets", &AssetBundleRequest::get_allAssets);
}

OLX_REGISTER_NAMED(ScriptableObject, "ScriptableObject", "OlvexEngine", rt::kEngineImageName)
{
    c.ctor(&ScriptableObject::ctor);
    c.method("Internal_CreateScriptableObject", &ScriptableObject::Internal_CreateScriptableObject);
    // Two overloads share one managed name, so rt::overload has to pick each by its parameter
    // type; a bare member address would be ambiguous.
    c.method("CreateInstance", rt::overload<rt::Ref<ScriptableObject>(rt::Ref<rt::String>)>(&ScriptableObject::CreateInstance));
    c.method("CreateInstance", rt::overload<rt::Ref<ScriptableObject>(rt::Ref<rt::Type>)>(&ScriptableObject::CreateInstance));
    c.method("CreateInstanceFromType", &ScriptableObject::CreateInstanceFromType);
}

OLX_REGISTER_NAMED(PlainScriptableObject, "PlainScriptableObject", "OlvexEngine", rt::kEngineImageName)
{
    // This constructor chains to the base one, which is what creates the engine object.
    c.ctor(&PlainScriptableObject::ctor);
}

OLX_REGISTER_NAMED(UnhandledExceptionHandler, "UnhandledExceptionHandler", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("RegisterUECatcher", &UnhandledExceptionHandler::RegisterUECatcher);
    c.method("HandleUnhandledException", &UnhandledExceptionHandler::HandleUnhandledException);
    c.method("PrintException", &UnhandledExceptionHandler::PrintException);
    c.method("NativeUnhandledExceptionHandler", &UnhandledExceptionHandler::NativeUnhandledExceptionHandler);
}
