#include "Runtime/EngineAPI/Web/ClientStores.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/ClientStoresCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_CLIENT_STORES_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

bool PasswordStore::TrySetPassword(rt::Ref<rt::String> key, rt::Ref<rt::String> password)
{
    return s_TrySetPassword(key.get(), password.get());
}

void PasswordStore::SetPassword(rt::Ref<rt::String> key, rt::Ref<rt::String> password)
{
    if (!password || password->Length() == 0)
    {
        if (!DeletePassword(key))
            rt::ThrowNew<PlayerPrefsException>(kPasswordRefusedMessage);
        return;
    }
    if (!TrySetPassword(key, password))
        rt::ThrowNew<PlayerPrefsException>(kPasswordRefusedMessage);
}

rt::Ref<rt::String> PasswordStore::GetPassword(rt::Ref<rt::String> key)
{
    rt::String* password = s_GetPassword(key.get());
    return password != nullptr ? rt::Ref<rt::String>(password) : rt::Ref<rt::String>(rt::NewString(std::u16string_view()));
}

bool PasswordStore::HasPassword(rt::Ref<rt::String> key)
{
    return s_GetPassword(key.get()) != nullptr;
}

bool PasswordStore::DeletePassword(rt::Ref<rt::String> key)
{
    return s_DeletePassword(key.get());
}

rt::Ref<rt::String> ClientSettings::GetString(rt::Ref<rt::String> name, rt::Ref<rt::String> defaultValue)
{
    return s_GetSetting(name.get(), defaultValue.get());
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(PasswordStore, "PasswordStore", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("TrySetPassword", &PasswordStore::TrySetPassword).method("SetPassword", &PasswordStore::SetPassword);
    c.method("GetPassword", &PasswordStore::GetPassword).method("HasPassword", &PasswordStore::HasPassword);
    c.method("DeletePassword", &PasswordStore::DeletePassword);
}

OLX_REGISTER_NAMED(ClientSettings, "ClientSettings", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("GetString", &ClientSettings::GetString);
}
