#pragma once
// A persistent-manager bridge for tests that read files without a persistent manager: installed
// for its scope, it loads nothing and answers file-local identifiers through Translate.

#include "Runtime/Objects/PersistentBridge.h"

class TranslatingBridge : public PersistentManagerBridge
{
public:
    TranslatingBridge() : m_Previous(GetPersistentManagerBridge()) { SetPersistentManagerBridge(this); }
    ~TranslatingBridge() override { SetPersistentManagerBridge(m_Previous); }
    TranslatingBridge(const TranslatingBridge&) = delete;
    TranslatingBridge& operator=(const TranslatingBridge&) = delete;

    virtual InstanceID Translate(const LocalSerializedObjectIdentifier& local) = 0;

    void ForgetInstanceID(InstanceID, PersistentForgetMode) override {}
    bool IsInstanceIDLoadable(InstanceID) override { return false; }
    Object* LoadInstanceID(InstanceID) override { return nullptr; }
    Object* FindOrCreateForThreadedLoad(InstanceID) override { return nullptr; }
    Object* ObjectBeingLoaded(InstanceID) override { return nullptr; }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID) override { return {0, 0}; }
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override { return Translate(local); }

private:
    PersistentManagerBridge* m_Previous;
};
