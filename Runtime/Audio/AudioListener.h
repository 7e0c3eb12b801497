#pragma once
// AudioBehaviour, the abstract base of the audio components, and AudioListener: the ears of the
// scene. While active and enabled a listener is in the audio manager's list; the first one passes
// its transform's position, velocity and orientation to the sound system as listener 0, every
// frame or every fixed step (fixed when the object or an ancestor has a rigid body).
//
// The filters of the listener's game object (its script filters) process everything that reaches
// the manager's "FX_IgnoreVol" group; a filter already playing as a source's main voice stays
// with the source (warned).
//
// Threads: main thread only. Serialized form: the Behaviour fields only ("Base" typed
// "AudioListener").

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

class AudioBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_AudioBehaviour;
    AudioBehaviour(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioBehaviour"; }
    void AddToManager() override { Register(); }
    void RemoveFromManager() override { Unregister(); }
    virtual void Register() = 0;
    virtual void Unregister() = 0;
};

class AudioListener : public AudioBehaviour
{
public:
    static constexpr int kClassID = kClassID_AudioListener;
    AudioListener(int memoryLabel, ObjectCreationMode mode) : AudioBehaviour(memoryLabel, mode) {}
    ~AudioListener() override;
    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioListener"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    void Register() override;
    void Unregister() override;
    void Update() override;
    void FixedUpdate() override;
    // Passes the transform's position, velocity (from the last position and the frame's inverse
    // delta time), forward and up to the sound system as listener 0.
    void UpdateAttributes();
    // Moves the game object's filter units to the end of "FX_IgnoreVol", in component order.
    void AttachFilterDSPs();
    // Built-in filter units would be released here; no built-in filter class exists in this system.
    void ReleaseFilterDSPs() {}

    const Vector3f& GetPreviousPosition() const { return m_PreviousPosition; }
    int GetVelocityTiming() const { return m_VelocityTiming; }
    // The transform's world-to-local matrix at the last update (a spatializer's listener view).
    const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }

private:
    Vector3f m_PreviousPosition{0.0f, 0.0f, 0.0f};
    int m_VelocityTiming = 0;
    Matrix4x4f m_WorldToLocal;
};

void PublishAudioListenerClasses();
