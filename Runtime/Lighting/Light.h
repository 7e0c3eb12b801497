#pragma once
// The light component (class 108): its kind, colour and intensity as stored, and its membership
// of the light manager's list while it is enabled on an active object. The other stored settings
// (range, spot cone, cookie, shadows, halo, flare, culling mask, baking role) and the values the
// render loops derive from them come with the lighting code; until then a light is a coloured
// switch that scripts read and write.
//
// Threads: main thread only (the light manager's list has no lock).

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Services/Math/Color.h"

#include <cstdint>

class Light : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Light;
    Light(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Light"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Type, "m_Type", 2048);
        transfer.Transfer(m_Color, "m_Color", 2048);
        transfer.Transfer(m_Intensity, "m_Intensity");
    }
    void ResetToDefaults() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // 0 spot, 1 directional, 2 point, 3 bake-only.
    int GetType() const { return m_Type; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity; }

private:
    int32_t m_Type = 2;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_Intensity = 1.0f;
};

// Adds the lighting classes to the registry (before the engine starts).
void PublishLightingClasses();
// The natives of the managed Light (colour; its enabled flag is Behaviour's).
void RegisterLightInternalCalls();
