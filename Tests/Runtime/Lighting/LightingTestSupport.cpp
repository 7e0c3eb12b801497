/*
 * Builds the world the lighting tests run in and takes it down again. The lighting classes are
 * published during static initialization, before a fixture starts the texture world. SetUp resets
 * the colour space and routes the engine's query for it to s_ColorSpace; the game objects behind
 * new lights collect in the fixture's list, and TearDown destroys what is left there. Free helpers
 * build rotations, count log lines and install deferred shader settings.
 */
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace
{
// Before the world starts (a global environment of the texture support): the light's class joins
// the rendering classes.
const bool s_LightingPublished = (PublishLightingClasses(), true);

int TestColorSpace() { return LightingTest::s_ColorSpace; }
} // namespace

void LightingTest::SetUp()
{
    EnsureTextureWorld();
    // Other tests of a program may release the keyword map the world started with.
    InitializeShaderLanguage(nullptr);
    BuiltinParamNames::Init();
    s_ColorSpace = 0;
    SetColorSpaceSource(&TestColorSpace);
}

void LightingTest::TearDown()
{
    for (GameObject* go : objects)
        DestroyObjectImmediateChecked(go, 0);
    objects.clear();
    // Withdraws the test's source, so that code running after this fixture no longer reads its
    // static.
    SetColorSpaceSource(nullptr);
}

Light* LightingTest::NewLight(int type, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject& go = CreateGameObjectWithComponents("light", "Transform", "Light", nullptr);
    objects.push_back(&go);
    Transform* transform = static_cast<Transform*>(go.FindTransform());
    transform->SetWorldPositionAndRotation(position, rotation);
    Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
    light->SetType(type);
    return light;
}

void LightingTest::DestroyLight(Light* light)
{
    GameObject* go = light->GetGameObjectPtr();
    // The object must leave the list before it is destroyed, or TearDown would destroy it a second
    // time. The light has to come from this fixture, as erasing the end iterator is undefined.
    objects.erase(std::find(objects.begin(), objects.end(), go));
    DestroyObjectImmediateChecked(go, 0);
}

BuiltinVector LightingTest::Vector(const char* name)
{
    return device.device.GetBuiltinParamValues().Vector(BuiltinVectorSlot(name));
}

bool LightingTest::Keyword(const char* name)
{
    return GetGlobalShaderState()->keywords.IsEnabled(ShaderKeywordMap::Create(name));
}

Quaternionf LookingAlong(const Vector3f& direction)
{
    Quaternionf q;
    // An up vector parallel to the direction leaves the rotation undetermined, so for nearly
    // vertical directions, such as (0, -1, 0), x takes the place of y.
    const Vector3f up = std::fabs(direction.y) > 0.99f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
    LookRotationToQuaternion(direction, up, &q);
    return q;
}

int CountMessages(LogCapture& log, const char* message)
{
    int count = 0;
    // Counts lines, not occurrences: a line holding the message twice adds 1.
    for (const CapturedLine& line : log.Lines())
        count += line.text.find(message) != std::string::npos ? 1 : 0;
    return count;
}

GraphicsSettings* InstallDeferredSettings(Shader* deferred, Shader* reflections, Shader* legacy)
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        CreateObjectOfClass(kClassID_GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return nullptr;
    settings->m_Deferred.m_Shader = PPtr<Shader>(deferred);
    settings->m_DeferredReflections.m_Shader = PPtr<Shader>(reflections);
    settings->m_LegacyDeferred.m_Shader = PPtr<Shader>(legacy);
    SetGameManagerAt(GraphicsSettings::kSlot, settings);
    return settings;
}

void RemoveDeferredSettings(GraphicsSettings* settings)
{
    // Empties the slot first, so it never names a destroyed object.
    SetGameManagerAt(GraphicsSettings::kSlot, nullptr);
    if (settings != nullptr)
        DestroyObjectNow(settings);
}
