/*
 * Checks that a listener on an active object becomes the manager's listener and hands position,
 * orientation and velocity to FMOD. The fixture builds one active object with a transform; a test
 * adds the listener, moves the transform and reads the attributes of FMOD listener 0 back.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{
class AudioListenerTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        go = NewGameObject("ears");
        transform = AddTransform(go);
        go->Activate();
    }
    void TearDown() override
    {
        DestroyGameObjectAndComponents(go);
        AudioSceneTest::TearDown();
    }
    AudioListener* AddListener()
    {
        AudioListener* listener = static_cast<AudioListener*>(ProduceObject<AudioListener>(kMemBaseObject, kCreateObjectDefault));
        // The object is already active and the append sends no notification, so the listener is
        // woken by hand on the next line; the manager is expected to know it straight afterwards.
        go->AppendComponentNoNotify(listener);
        listener->AwakeAfterLoad(0);
        return listener;
    }
    GameObject* go = nullptr;
    Transform* transform = nullptr;
};

TEST_F(AudioListenerTest, AnActiveListenerIsTheManagersAndItsVelocityFollowsTheFrame)
{
    AudioListener* listener = AddListener();
    EXPECT_EQ(audio->GetAudioListener(), listener);
    Frame(0.0);
    Frame(0.02); // the first frame after a reset stands still, the next steps 0.02 s
    ASSERT_FLOAT_EQ(time->GetDeltaTime(), 0.02f);
    transform->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    listener->UpdateAttributes();
    FMOD_VECTOR position, velocity, forward, up;
    ASSERT_EQ(audio->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up), FMOD_OK);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(velocity.x, 50.0f) << "1 unit in 0.02 s";
    EXPECT_FLOAT_EQ(forward.z, 1.0f);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_EQ(listener->GetVelocityTiming(), 2) << "no rigid body: every frame";

    // Disabling has to clear the manager's pointer as well, so that it does not keep referring to
    // an inactive listener.
    listener->ApplyEnabled(false);
    EXPECT_EQ(audio->GetAudioListener(), nullptr);
}
} // namespace
