#include "Platform/Foundation/CredentialStore.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Runtime/Services/Utility/PathUtility.h"

CredentialStore::CredentialStore(std::string filePath) : m_Store(std::move(filePath)) {}

CredentialStore& CredentialStore::Standard()
{
    static CredentialStore* standard =
        new CredentialStore(JoinPath(SystemFolder(SystemFolderKind::Preferences), "Credentials"));
    return *standard;
}

void CredentialStore::LoadOnce()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_Store.Load();
}

bool CredentialStore::Save(const std::string& key, const std::string& secret)
{
    ScopedMutexLock lock(m_Mutex);
    LoadOnce();
    const std::optional<DefaultsValue> before = m_Store.Lookup(key);
    m_Store.SetData(key, secret);
    if (m_Store.Synchronize())
        return true;
    // Not on disk, so not kept: the store never answers a secret it could not save.
    if (before)
        m_Store.SetData(key, before->bytes);
    else
        m_Store.Remove(key);
    return false;
}

std::optional<std::string> CredentialStore::Lookup(const std::string& key)
{
    ScopedMutexLock lock(m_Mutex);
    LoadOnce();
    const std::optional<DefaultsValue> value = m_Store.Lookup(key);
    if (!value || value->kind != DefaultsKind::Data)
        return std::nullopt;
    return value->bytes;
}

bool CredentialStore::Delete(const std::string& key)
{
    ScopedMutexLock lock(m_Mutex);
    LoadOnce();
    const std::optional<DefaultsValue> before = m_Store.Lookup(key);
    if (!before)
        return true;
    m_Store.Remove(key);
    if (m_Store.Synchronize())
        return true;
    m_Store.SetData(key, before->bytes);
    return false;
}
