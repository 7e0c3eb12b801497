// What the lights give the environment's drawing: the sky's sun.

#include "Runtime/Lighting/LightEffects.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

namespace
{
class SkySunTest : public LightingTest
{
protected:
    void TearDown() override
    {
        GetRenderSettings().m_Sun.SetInstanceID(0);
        LightingTest::TearDown();
    }
    void ExpectSky(const Vector3f& towards, const ColorRGBA& colour)
    {
        // Stale values from an earlier draw must not survive.
        SetupSkyboxLighting(device.device);
        const BuiltinVector position = Vector("_WorldSpaceLightPos0");
        EXPECT_NEAR(position.x, towards.x, 1e-5f);
        EXPECT_NEAR(position.y, towards.y, 1e-5f);
        EXPECT_NEAR(position.z, towards.z, 1e-5f);
        EXPECT_EQ(position.w, 0.0f);
        const BuiltinVector light = Vector("_LightColor0");
        EXPECT_NEAR(light.x, colour.r, 1e-5f);
        EXPECT_NEAR(light.y, colour.g, 1e-5f);
        EXPECT_NEAR(light.z, colour.b, 1e-5f);
    }
};

TEST_F(SkySunTest, WithoutASunTheSkyIsLitBlackFromMinusZ)
{
    // A point light is no sun.
    NewLight(kLightPoint, Vector3f(0, 5, 0))->SetColor(ColorRGBA(1, 1, 1, 1));
    ExpectSky(Vector3f(0, 0, -1), ColorRGBA(0, 0, 0, 0));
}

TEST_F(SkySunTest, TheSunLightsTheSkyFromItsTransformAppliedToMinusZ)
{
    Light* main = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Normalize(Vector3f(1, -2, 0.5f))));
    main->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    main->SetIntensity(1.0f);
    ExpectSky(Normalize(Vector3f(-1, 2, -0.5f)), main->GetFinalColor());
    EXPECT_GT(main->GetFinalColor().r, 0.0f);

    // The render settings' own sun wins over the main directional light.
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Vector3f(0, 0, 1)));
    sun->SetColor(ColorRGBA(0.0f, 0.2f, 0.4f, 1.0f));
    sun->SetIntensity(0.5f);
    GetRenderSettings().m_Sun.SetInstanceID(sun->GetInstanceID());
    ExpectSky(Vector3f(0, 0, -1), sun->GetFinalColor());
    EXPECT_GT(sun->GetFinalColor().b, 0.0f);
}
} // namespace
