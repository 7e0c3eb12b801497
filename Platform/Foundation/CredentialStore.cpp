#include "Platform/Foundation/CredentialStore.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Anyone but the owner may reach the path: its group or others have any permission bit.
bool OpenToOthers(const struct stat& info)
{
    return (info.st_mode & 077) != 0;
}
} // namespace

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
    ProtectFolder();
    // Written by this store the file is its owner's alone; another program (a copy, an archive
    // unpacked) may have left it open to others.
    struct stat info{};
    if (stat(FilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode) && OpenToOthers(info))
    {
        if (chmod(FilePath().c_str(), 0600) == 0)
            OLVEX_WARNING("The credential store %s could be read by others (mode %03o); it is its owner's alone again (0600)",
                          FilePath().c_str(), (unsigned)(info.st_mode & 0777));
        else
            OLVEX_ERROR("The credential store %s can be read by others (mode %03o) and could not be closed to them: %s",
                        FilePath().c_str(), (unsigned)(info.st_mode & 0777), strerror(errno));
    }
    m_Store.Load();
}

void CredentialStore::ProtectFolder()
{
    // The folder names what the store keeps beside the preferences: its owner's alone (the
    // preferences' save makes it 0755).
    const std::string folder = DeleteLastPathComponent(FilePath());
    struct stat info{};
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !OpenToOthers(info))
        return;
    if (chmod(folder.c_str(), 0700) != 0)
        OLVEX_ERROR("The folder of the credential store %s could not be closed to others: %s", folder.c_str(),
                    strerror(errno));
}

bool CredentialStore::Save(const std::string& key, const std::string& secret)
{
    ScopedMutexLock lock(m_Mutex);
    LoadOnce();
    const std::optional<DefaultsValue> before = m_Store.Lookup(key);
    m_Store.SetData(key, secret);
    if (m_Store.Synchronize())
    {
        // The save may have made the folder.
        ProtectFolder();
        return true;
    }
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
