// A light's flare on Mesa from a scene file: the data writer's flare test scene (a camera with a
// flare layer, a point light whose "m_Flare" is a Flare asset over a texture of four images)
// written into the memory file system and loaded by the scene manager, then drawn by the frame's
// cameras with the shipped flare shader: the flare's quads lie on the line from the light through
// the screen centre, the rest of the screen is the camera's clear colour, and the frame matches
// the project's reference image. OLVEX_WRITE_FLARE_SCENE=<file> writes the capture (how the
// reference was made).

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/FlareAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 128;
const char* const kSceneName = "flarescene";

// The live object of the class with the name (a component's is its game object's); null when none.
template <class T>
T* FindLive(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(T::kClassID, objects, false);
    for (Object* object : objects)
    {
        const Component* component = dynamic_cast<const Component*>(object);
        const char* own = component != nullptr ? component->GetGameObjectPtr()->GetObjectName() : object->GetObjectName();
        if (std::strcmp(own, name) == 0)
            return static_cast<T*>(object);
    }
    return nullptr;
}

class FlareSceneMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize);
        if (HasFatalFailure())
            return;
        ASSERT_NE(ParseShipped(BuiltinShaders(), "Hidden/Internal-Flare", true), nullptr);
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        memory = FileSystemRegistryInstance().AcquireMemoryFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        {
            LogCapture quiet;
            GetPreloadManager()->WaitForAllOperations();
            ReleasePreloadManager();
            // What the load made: the scene's game objects, then the assets they referred to.
            for (const char* name : {"Flare Camera", "Flare Light"})
                if (GameObject* go = FindLive<GameObject>(name))
                    DestroyObjectImmediateChecked(go, 0);
            for (int classID : {kClassID_Flare, kClassID_Texture2D})
            {
                dynamic_array<Object*> assets(kMemTempAlloc);
                FindObjectsOfClass(classID, assets, false);
                for (Object* asset : assets)
                    if (asset->IsPersistent())
                        DestroyObjectNow(asset);
            }
            GetSceneManager().UnloadLoadedScenes();
        }
        FlareManager::ReleaseMaterial();
        DestroyPersistentManager();
        if (!written.empty())
            FilePathEntry(written).Delete(false);
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
        TearDownMesaScene();
    }
    // The data writer's flare test scene as the data file kSceneName; the objects made to write it
    // are gone again.
    void WriteFlareScene()
    {
        std::string error;
        std::vector<Object*> made = MakeFlareTestScene(&error);
        ASSERT_FALSE(made.empty()) << error;
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : made)
            builder.AddObject(*object);
        written = std::string("mem:/") + kSceneName;
        const bool built = builder.BuildToFile(written, &error);
        DestroyWrittenObjects(made);
        ASSERT_TRUE(built) << error;
        GetPersistentManager().SetPathRemap(kSceneName, written);
    }

    MemoryFileSystem* memory = nullptr;
    std::string written;
};

TEST_F(FlareSceneMesaTest, ALoadedLightsFlareIsDrawnAlongTheLineThroughTheScreenCentre)
{
    WriteFlareScene();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FindLive<Light>("Flare Light"), nullptr) << "the written objects are gone";
    LogCapture log;
    ASSERT_NE(GetSceneManager().LoadScene(kSceneName, "", -1, kSceneLoadAdditive), nullptr) << log.All();

    // The light's reference resolved to the flare read from the file, and the light registered it.
    Light* light = FindLive<Light>("Flare Light");
    ASSERT_NE(light, nullptr);
    const Flare* flare = dynamic_cast<const Flare*>(FindLoadedObject(light->GetFlare()));
    ASSERT_NE(flare, nullptr) << "the light's m_Flare is not a Flare";
    EXPECT_STREQ(flare->GetObjectName(), "TestFlare");
    EXPECT_EQ(flare->GetAsset().textureLayout, 3);
    ASSERT_EQ(flare->GetAsset().elements.size(), 4u);
    EXPECT_FLOAT_EQ(flare->GetAsset().elements[3].position, 1.6f);
    EXPECT_TRUE(flare->GetAsset().elements[3].rotate);
    EXPECT_NE(FindLoadedObject(flare->GetAsset().texture), nullptr);
    ASSERT_NE(light->GetFlareHandle(), -1);
    Camera* camera = FindLive<Camera>("Flare Camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(GetFlareManager().CameraBrightness(camera->GetInstanceID()), nullptr) << "the flare layer is not on";

    const std::vector<uint8_t> frame = RenderCamerasAndReadBack(kSize);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

    // Where the light and the screen centre fall, in pixels (rows from the bottom, as read back).
    const Vector3f vp = camera->WorldToViewportPoint(
        Vector3f(kFlareTestLightPosition[0], kFlareTestLightPosition[1], kFlareTestLightPosition[2]));
    const float sx = vp.x * kSize, sy = vp.y * kSize, cx = kSize * 0.5f, cy = kSize * 0.5f;
    auto sum = [&](long x, long y) {
        const uint8_t* p = &frame[(size_t(y) * kSize + size_t(x)) * 4];
        return int(p[0]) + int(p[1]) + int(p[2]);
    };
    // The brightest pixel within 5 of the point (the ring's middle is dark).
    auto brightestNear = [&](float x, float y) {
        int most = 0;
        for (long j = std::lround(y) - 5; j <= std::lround(y) + 5; ++j)
            for (long i = std::lround(x) - 5; i <= std::lround(x) + 5; ++i)
                if (i >= 0 && j >= 0 && i < kSize && j < kSize)
                    most = std::max(most, sum(i, j));
        return most;
    };
    const int background = sum(kSize - 4, 4);
    EXPECT_LT(background, 70) << "the corner shows the clear colour";
    // Each element's centre: its share of the way from the source through the centre.
    for (float t : {0.0f, 0.5f, 1.0f, 1.6f})
    {
        SCOPED_TRACE(t);
        EXPECT_GT(brightestNear(sx + t * (cx - sx), sy + t * (cy - sy)), background + 150);
    }
    // Off the line (the source mirrored across the vertical through the centre): nothing drawn.
    EXPECT_NEAR(brightestNear(kSize - sx, sy), background, 6);

    const int difference = toolkit_test::DifferenceFromReference(frame, OLVEX_TEST_FIXTURES "/Lighting/flare_scene.png",
                                                                 "OLVEX_WRITE_FLARE_SCENE", kSize, kSize);
    EXPECT_GE(difference, 0) << "the reference image is missing";
    EXPECT_LE(difference, 3) << "the frame differs from the reference image";
}
} // namespace
