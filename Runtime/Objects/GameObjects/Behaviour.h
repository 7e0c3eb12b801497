#pragma once
// Behaviour: the component that can be switched on and off. While enabled and active in the
// hierarchy it is registered: its class has entered it into the per-frame service it uses.
// Threads: main thread only.

#include "Runtime/Objects/GameObjects/GameObject.h"

#include <cstdint>

class Behaviour : public Component
{
public:
    static constexpr int kClassID = kClassID_Behaviour;

    Behaviour(int memoryLabel, ObjectCreationMode mode) : Component(memoryLabel, mode) {}

    void AwakeAfterLoad(int awakeMode) override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnDeactivated(int deactivationMode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void ApplyEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    void UpdateManagerRegistration(bool active);

    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "Behaviour"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

private:
    bool IsGameObjectActive() const;

    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};
