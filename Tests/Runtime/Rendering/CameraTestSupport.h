#pragma once
// The camera tests' world: the rendering classes started once (the texture tests' world), a
// screen of a size the test sets in the screen-manager slot, render textures stood in by a table
// of ids with sizes and surfaces, and cameras on their own game objects.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

class FixedScreen : public ScreenManager
{
public:
    int Width() const override { return width; }
    int Height() const override { return height; }
    int width = 1024;
    int height = 768;
};

// Render textures as the camera sees them: an id with a size and one colour and depth surface.
struct StandInTexture
{
    int width, height;
    RenderSurfaceBase color{};
    RenderSurfaceBase depth{};
    int released = 0;
};

class CameraWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        ASSERT_NE(CameraRegistry::Instance(), nullptr) << "the graphics settings class makes the registry";
        PublishScreenManager(&screen);
        s_Textures = &textures;
        savedHooks = GetCameraTargetHooks();
        GetCameraTargetHooks() = CameraTargetHooks{&TextureSize, &ColorSurface, &DepthSurface, &Release};
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        GetCameraTargetHooks() = savedHooks;
        s_Textures = nullptr;
        PublishScreenManager(nullptr);
    }

    // An active game object with a transform and an enabled camera of that depth, registered.
    Camera* AddCamera(float depth = 0.0f, Vector3f position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        objects.push_back(&go);
        static_cast<Transform*>(go.FindTransform())->SetLocalPosition(position);
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetDepth(depth);
        return camera;
    }
    // A stand-in render texture; its id is what cameras keep as their target.
    InstanceID AddTexture(int width, int height)
    {
        const InstanceID id = 1000 + static_cast<InstanceID>(textures.size()) * 2;
        StandInTexture& texture = textures[id];
        texture.width = width;
        texture.height = height;
        return id;
    }
    std::vector<InstanceID> OnScreen() const
    {
        const auto& list = CameraRegistry::Instance()->OnScreenCameras();
        return std::vector<InstanceID>(list.begin(), list.end());
    }
    std::vector<InstanceID> OffScreen() const
    {
        const auto& list = CameraRegistry::Instance()->OffScreenCameras();
        return std::vector<InstanceID>(list.begin(), list.end());
    }

    FixedScreen screen;
    std::map<InstanceID, StandInTexture> textures;
    std::vector<GameObject*> objects;
    CameraTargetHooks savedHooks{};

private:
    static inline std::map<InstanceID, StandInTexture>* s_Textures = nullptr;
    static StandInTexture* Find(InstanceID id)
    {
        auto it = s_Textures->find(id);
        return it != s_Textures->end() ? &it->second : nullptr;
    }
    static bool TextureSize(InstanceID id, int* width, int* height)
    {
        StandInTexture* texture = Find(id);
        if (texture == nullptr)
            return false;
        *width = texture->width;
        *height = texture->height;
        return true;
    }
    static RenderSurfaceBase* ColorSurface(InstanceID id) { return Find(id) != nullptr ? &Find(id)->color : nullptr; }
    static RenderSurfaceBase* DepthSurface(InstanceID id) { return Find(id) != nullptr ? &Find(id)->depth : nullptr; }
    static void Release(InstanceID id)
    {
        if (StandInTexture* texture = Find(id))
            ++texture->released;
    }
};

// The camera world with the frame's cull and render steps installed and worker threads for
// culling; a test may replace the render loop (restored afterwards).
class CameraRenderWorldTest : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        ownScheduler = !HasJobScheduler();
        if (ownScheduler)
            CreateJobSchedulerWithWorkers(2);
        savedCameraHooks = GetCameraHooks();
        savedRegistryHooks = GetCameraRegistryHooks();
        InstallCameraRenderSteps();
        // A camera's render names keywords; the material tests of the program take the table
        // down after each of theirs.
        InitializeShaderLanguage(nullptr);
    }
    void TearDown() override
    {
        SetCameraRenderLoopEntry(nullptr);
        RemoveCameraRenderSteps();
        GetCameraHooks() = savedCameraHooks;
        // What start-up installed stays for the tests that follow (the registry tests use it).
        GetCameraRegistryHooks() = savedRegistryHooks;
        CameraWorldTest::TearDown();
        if (ownScheduler)
            DestroyJobScheduler();
    }
    bool ownScheduler = false;
    CameraHooks savedCameraHooks{};
    CameraRegistryHooks savedRegistryHooks{};
};
