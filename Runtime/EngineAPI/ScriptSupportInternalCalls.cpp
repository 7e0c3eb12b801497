// Natives that reach the scripting bridge rather than one engine component: the release of an
// engine coroutine by its managed handle, the managed handle of an asynchronous operation, the
// creation of scriptable objects, and the engine's reaction to an exception that escaped every
// handler.

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include "Runtime/EngineAPI/Objects/AssetBundleOperations.h"
#include "Runtime/EngineAPI/Calls/YieldInstructionsCalls.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<UnhandledExceptionReaction> s_Reaction{nullptr};

// The handle gives its reference back once: the field is cleared, so a second call (a script's,
// then the finalizer's) finds nothing to release.
void CoroutineReleaseCoroutine(OlvexEngine::Coroutine* self)
{
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    auto* record = static_cast<::Coroutine*>(self->nativePtr);
    self->nativePtr = nullptr;
    if (record != nullptr)
        ::Coroutine::ReleaseFromWrapper(record);
}

AsyncOperation* OperationOrThrow(OlvexEngine::AsyncOperation* self)
{
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    if (self->nativePtr == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<AsyncOperation*>(self->nativePtr);
}

// Clears the field with the release, so a later call raises instead of reaching a freed
// operation.
void OperationInternalDestroy(OlvexEngine::AsyncOperation* self)
{
    AsyncOperation* operation = OperationOrThrow(self);
    self->nativePtr = nullptr;
    operation->Release();
}

float OperationProgress(OlvexEngine::AsyncOperation* self)
{
    return OperationOrThrow(self)->GetProgress();
}

// Without an operation the bundle is simply not there; the other request members need one.
rt::Object* CreateRequestAssetBundle(OlvexEngine::AssetBundleCreateRequest* self)
{
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    auto* operation = static_cast<AssetBundleCreateOperation*>(self->nativePtr);
    return operation != nullptr ? ManagedWrapperOfInstanceID(operation->bundle) : nullptr;
}

void CreateRequestDisableChecks(OlvexEngine::AssetBundleCreateRequest* self)
{
    static_cast<AssetBundleCreateOperation*>(OperationOrThrow(self))->compatibilityChecks = false;
}

} // namespace

std::vector<InstanceID> AssetBundleLoadOperation::GetAllAssets() const
{
    std::vector<InstanceID> found;
    const AssetBundleManager::Entry* entry = GetAssetBundleManager().FindBundle(bundleName.c_str());
    if (entry == nullptr || entry->bundle == nullptr)
        return found;
    const AssetBundleRecord& bundle = *entry->bundle;
    // An asset resolves when it is loaded or loads from the bundle's files now.
    if (mainAsset)
    {
        if (DereferenceObjectID(bundle.mainAsset) != nullptr)
            found.push_back(bundle.mainAsset);
        return found;
    }
    const size_t end = std::min(last, bundle.container.size());
    for (size_t i = first; i < end; ++i)
    {
        const InstanceID asset = bundle.container[i].asset;
        Object* object = DereferenceObjectID(asset);
        rt::Object* wrapper = object != nullptr ? ManagedWrapperOf(object) : nullptr;
        if (wrapper == nullptr)
            continue;
        ScriptClass klass = ScriptApi::ObjectClass(wrapper);
        if (type == nullptr || klass == type || ScriptApi::IsSubclassOf(klass, type))
            found.push_back(asset);
    }
    return found;
}

InstanceID AssetBundleLoadOperation::GetFirstAsset() const
{
    const std::vector<InstanceID> all = GetAllAssets();
    return all.empty() ? 0 : all.front();
}

namespace
{
rt::Object* RequestAsset(OlvexEngine::AssetBundleRequest* self)
{
    return ManagedWrapperOfInstanceID(static_cast<AssetBundleLoadOperation*>(OperationOrThrow(self))->GetFirstAsset());
}

rt::Array<rt::Ref<OlvexEngine::Object>>* RequestAllAssets(OlvexEngine::AssetBundleRequest* self)
{
    const std::vector<InstanceID> assets = static_cast<AssetBundleLoadOperation*>(OperationOrThrow(self))->GetAllAssets();
    // The managed array first, so that each wrapper is held by it as soon as it is made.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> all = rt::NewArray<rt::Ref<OlvexEngine::Object>>(int32_t(assets.size()));
    for (size_t i = 0; i < assets.size(); ++i)
        (*all)[int32_t(i)] = rt::Ref<OlvexEngine::Object>(static_cast<OlvexEngine::Object*>(ManagedWrapperOfInstanceID(assets[i])));
    return all.get();
}

void CreateScriptableObjectForNew(OlvexEngine::ScriptableObject* self)
{
    CreateScriptableObjectForManagedInstance(self);
}

rt::Object* CreateScriptableObjectByName(rt::String* className)
{
    return CreateScriptableObjectFromName(rt::StringToUtf8(className).c_str());
}

rt::Object* CreateScriptableObjectByType(rt::Type* type)
{
    return CreateScriptableObjectFromType(type);
}

void NativeUnhandledExceptionHandler()
{
    if (!IsMainThread())
        return;
    if (UnhandledExceptionReaction reaction = s_Reaction.load())
        reaction();
    else
        __builtin_trap();
}
} // namespace

void SetUnhandledExceptionReaction(UnhandledExceptionReaction reaction)
{
    s_Reaction.store(reaction);
}

void RegisterScriptSupportInternalCalls()
{
    RegisterInternalCall(yield_instructions_calls::ReleaseCoroutine, &CoroutineReleaseCoroutine);
    RegisterInternalCall(yield_instructions_calls::OperationDestroy, &OperationInternalDestroy);
    RegisterInternalCall(yield_instructions_calls::OperationProgress, &OperationProgress);
    RegisterInternalCall(yield_instructions_calls::CreateScriptableObject, &CreateScriptableObjectForNew);
    RegisterInternalCall(yield_instructions_calls::CreateInstance, &CreateScriptableObjectByName);
    RegisterInternalCall(yield_instructions_calls::CreateInstanceFromType, &CreateScriptableObjectByType);
    RegisterInternalCall(yield_instructions_calls::NativeUnhandled, &NativeUnhandledExceptionHandler);
    RegisterInternalCall(yield_instructions_calls::CreateRequestAssetBundle, &CreateRequestAssetBundle);
    RegisterInternalCall(yield_instructions_calls::CreateRequestDisableChecks, &CreateRequestDisableChecks);
    RegisterInternalCall(yield_instructions_calls::RequestAsset, &RequestAsset);
    RegisterInternalCall(yield_instructions_calls::RequestAllAssets, &RequestAllAssets);
}
