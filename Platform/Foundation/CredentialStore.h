#pragma once
// CredentialStore: the platform's protected store for secrets (the saved password of the automatic
// login), apart from the plain preferences. One file, "<preferences folder>/Credentials", that only
// its owner may read or write (mode 0600), in the user defaults' checksummed layout and saved the
// same atomic way (see UserDefaults.h). Every change is written at once: a saved secret survives a
// crash, and a deleted one is gone from the file the moment Delete returns.
//
// Any thread (one mutex, the store's). Failures: Save and Delete report through the log (the path
// and the reason, never a secret) and answer false, leaving the store as it was: it never answers
// a secret it could not write. A damaged file is reported, kept beside as "Credentials.damaged"
// and read as empty. The folder holding the file is made its owner's alone (0700), and a file found
// open to others is put back to 0600, with one warning.

#include "Platform/Foundation/UserDefaults.h"

#include <optional>
#include <string>

class CredentialStore
{
public:
    explicit CredentialStore(std::string filePath);

    // The application's store beside the preferences, loaded on first use.
    static CredentialStore& Standard();

    const std::string& FilePath() const { return m_Store.FilePath(); }

    bool Save(const std::string& key, const std::string& secret);
    std::optional<std::string> Lookup(const std::string& key);
    // True when the key is gone from the store and its file (also when it was never there).
    bool Delete(const std::string& key);

private:
    void LoadOnce();
    // The folder holding the file becomes its owner's alone (0700).
    void ProtectFolder();

    UserDefaults m_Store;
    Mutex m_Mutex;
    bool m_Loaded = false;
};
