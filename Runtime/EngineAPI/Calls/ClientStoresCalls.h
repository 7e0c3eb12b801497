#pragma once
// The internal calls behind PasswordStore and ClientSettings (ClientStores.cpp): one row each, with
// the wrapper's signature text and the native's type. ClientStores.cpp makes its slots from the
// rows and every native registers against its row's key (namespace client_stores_calls), so a
// native of another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Web/ClientStores.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_CLIENT_STORES_CALLS(X)                                                                  \
    X(TrySetPassword, "OlvexEngine.PasswordStore::TrySetPassword(System.String,System.String)", bool(rt::String*, rt::String*)) \
    X(GetPassword, "OlvexEngine.PasswordStore::GetPassword(System.String)", rt::String*(rt::String*)) \
    X(DeletePassword, "OlvexEngine.PasswordStore::DeletePassword(System.String)", bool(rt::String*))  \
    X(GetSetting, "OlvexEngine.ClientSettings::GetString(System.String,System.String)", rt::String*(rt::String*, rt::String*))

namespace client_stores_calls
{
OLVEX_CLIENT_STORES_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
