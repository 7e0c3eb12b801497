#pragma once
// The internal calls behind Coroutine, AsyncOperation, ScriptableObject and
// UnhandledExceptionHandler (YieldInstructions.cpp): one row each, with the wrapper's signature
// text and the native's type. YieldInstructions.cpp makes its slots from the rows and every native
// registers against its row's key (namespace yield_instructions_calls), so a native of another type
// than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_YIELD_INSTRUCTIONS_CALLS(X)                                                                      \
    X(ReleaseCoroutine, "OlvexEngine.Coroutine::ReleaseCoroutine()", void(OlvexEngine::Coroutine*))            \
    X(OperationDestroy, "OlvexEngine.AsyncOperation::InternalDestroy()", void(OlvexEngine::AsyncOperation*))   \
    X(OperationProgress, "OlvexEngine.AsyncOperation::get_progress()", float(OlvexEngine::AsyncOperation*))    \
    X(CreateScriptableObject, "OlvexEngine.ScriptableObject::Internal_CreateScriptableObject(OlvexEngine.ScriptableObject)", void(OlvexEngine::ScriptableObject*)) \
    X(CreateInstance, "OlvexEngine.ScriptableObject::CreateInstance(System.String)", rt::Object*(rt::String*)) \
    X(CreateInstanceFromType, "OlvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)", rt::Object*(rt::Type*)) \
    X(NativeUnhandled, "OlvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void()) \
    X(CreateRequestAssetBundle, "OlvexEngine.AssetBundleCreateRequest::get_assetBundle()", rt::Object*(OlvexEngine::AssetBundleCreateRequest*)) \
    X(CreateRequestDisableChecks, "OlvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()", void(OlvexEngine::AssetBundleCreateRequest*)) \
    X(RequestAsset, "OlvexEngine.AssetBundleRequest::get_asset()", rt::Object*(OlvexEngine::AssetBundleRequest*)) \
    X(RequestAllAssets, "OlvexEngine.AssetBundleRequest::get_allAssets()", rt::Array<rt::Ref<OlvexEngine::Object>>*(OlvexEngine::AssetBundleRequest*))

namespace yield_instructions_calls
{
OLVEX_YIELD_INSTRUCTIONS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
