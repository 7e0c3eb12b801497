/*
 * Feeds the scene's listening position to FMOD and keeps script filter units on the channel group
 * the listener hears. Register adds the listener to the audio manager, which then calls Update and
 * FixedUpdate on it; m_VelocityTiming decides which of the two does the work through
 * UpdateAttributes. Velocity comes from the position stored by the previous update, so that
 * position and the time step must belong to the same rhythm. AttachFilterDSPs runs on
 * registration, on the component-added message and after the manager restarts the sound system.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>
#include <vector>

namespace
{
Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindComponentDerivedFrom(kClassID_Transform)) : nullptr;
}


// Below this length an axis has no direction; the sound system keeps its last basis then.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The threshold also guards the division, so a zero-length vector gives zero and not
    // infinities.
    return length > 0.00001f ? v * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

#define OLVEX_LISTENER_CHECK(call) CheckFMODCall((call), "Runtime/Audio/AudioListener", __LINE__, #call)

void HandleListenerAdded(Object* receiver, int32_t, MessageData&)
{
    // Attaching again picks up the unit of a filter that was added after the listener registered.
    static_cast<AudioListener*>(receiver)->AttachFilterDSPs();
}

void InitializeAudioListenerClass()
{
    RegisterMessageHandler(kClassID_AudioListener, kOnDidAddComponent, &HandleListenerAdded, kClassID_Component);
}
} // namespace

// The destructor may run on the batch deletion thread while the main thread registers the next
// scene's listener, so the manager's list is left before it, on the main thread.
AudioListener::~AudioListener() = default;

void AudioListener::ReleaseOnMainThread()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
    AudioBehaviour::ReleaseOnMainThread();
}

OLVEX_IMPLEMENT_SERIALIZE(AudioListener)

void AudioListener::Register()
{
    // Storing the position first makes the first velocity zero; otherwise a listener placed at x =
    // 100 would seem to have leapt there from the origin.
    if (Transform* transform = TransformOf(*this))
        m_PreviousPosition = transform->GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    AttachFilterDSPs();
    UpdateAttributes();
}

void AudioListener::Unregister()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
    // 0 means undecided. Once a manager has answered, the value is kept and the walk up the
    // transform parents is not repeated.
    if (m_VelocityTiming == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityTiming = manager->GetVelocityUpdateMode(*this);
    if (m_VelocityTiming == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityTiming == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityTiming = manager->GetVelocityUpdateMode(*this);
    if (m_VelocityTiming == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = TransformOf(*this);
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetWorldPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = TimeManagerInstance();
    const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
    // Moving 0.5 units with an inverse delta of 50 gives 25 units per second; without a time
    // manager the velocity is zero.
    const Vector3f velocity = (position - m_PreviousPosition) * inverseDelta;
    const Vector3f forward = NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    manager->SetListener3DAttributes(ToFMOD(position), ToFMOD(velocity), ToFMOD(up), ToFMOD(forward));
    m_PreviousPosition = position;
}

void AudioListener::AttachFilterDSPs()
{
    GameObject* go = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (go == nullptr || manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectGameObjectFilterDSPs(*go, true, dsps);
    for (FMOD::DSP* dsp : dsps)
    {
        AudioCustomFilter* filter = nullptr;
        if (dsp->getUserData((void**)&filter) == FMOD_OK && filter != nullptr)
        {
            // This test comes before remove(), so the unit keeps its place in the source's chain.
            if (filter->m_PlayingSource != nullptr)
            {
                OLVEX_WARNING_OBJECT(GetInstanceID(), "%s", kFilterOwnedByListenerWarning);
                continue;
            }
            filter->m_Listener = this;
        }
        // Taking the unit out first makes a repeated call move it rather than add it twice.
        OLVEX_LISTENER_CHECK(dsp->remove());
        OLVEX_LISTENER_CHECK(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void PublishAudioListenerClasses()
{
    // No factory is passed because the class has pure virtual methods and cannot be instantiated.
    PublishClassCallbacks(kClassID_AudioBehaviour, nullptr, sizeof(AudioBehaviour), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_AudioListener, &ProduceObject<AudioListener>, sizeof(AudioListener), nullptr,
                          &InitializeAudioListenerClass, nullptr);
}
