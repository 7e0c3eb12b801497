#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Startup/TimeManager.h"

namespace
{
Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindComponentDerivedFrom(kClassID_Transform)) : nullptr;
}

FMOD_VECTOR ToFMOD(const Vector3f& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }
} // namespace

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

OLVEX_IMPLEMENT_SERIALIZE(AudioListener)

void AudioListener::Register()
{
    if (Transform* transform = TransformOf(*this))
        m_PreviousPosition = transform->GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    UpdateAttributes();
}

void AudioListener::Unregister()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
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
    const Vector3f velocity = (position - m_PreviousPosition) * inverseDelta;
    const Vector3f forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f up = transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    manager->SetListener3DAttributes(ToFMOD(position), ToFMOD(velocity), ToFMOD(up), ToFMOD(forward));
    m_PreviousPosition = position;
}

void PublishAudioListenerClasses()
{
    PublishClassCallbacks(kClassID_AudioBehaviour, nullptr, sizeof(AudioBehaviour), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_AudioListener, &ProduceObject<AudioListener>, sizeof(AudioListener), nullptr, nullptr,
                          nullptr);
}
