#pragma once
// The camera world drawing on Mesa: the shader language and property lookups started, a renderer
// registry of its own, an OpenGL ES 3 device with the shipped error shader as the default, and a
// square screen of `sceneSize` pixels. TearDown frees the game objects, the objects in `made`, the script mapper of slot 4, the default error
// shader and the sky's meshes; a derived fixture releases its own materials first.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/MeshVertexFormat.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <memory>
#include <vector>

class MesaSceneWorldTest : public CameraRenderWorldTest
{
protected:
    void SetUp() override
    {
        CameraRenderWorldTest::SetUp();
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        InstallPropertySheetLookups();
        Renderer::SetRegistry(&registry);
        scope = std::make_unique<GlesTest::DeviceScope>(3);
        ASSERT_TRUE(scope->created);
        screen.width = sceneSize;
        screen.height = sceneSize;
        // What unsupported shaders draw with.
        errorShader = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        ASSERT_NE(errorShader, nullptr);
        Shader::SetDefault(errorShader);
    }
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        GetRenderSettings().m_SkyboxMaterial.SetInstanceID(0);
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        objects.clear();
        for (Object* object : made)
            DestroyObjectNow(object);
        made.clear();
        SetGameManagerAt(4, nullptr);
        if (mapper != nullptr)
            DestroyObjectNow(mapper);
        Shader::ReleaseDefaultRuntimeShader();
        if (errorShader != nullptr)
            DestroyObjectNow(errorShader);
        // Vertex formats keep the device's declarations: with every mesh gone they go with it.
        MeshVertexFormatManager::Destroy();
        scope.reset();
        Renderer::SetRegistry(nullptr);
        CleanupShaderLanguage(nullptr);
        CameraRenderWorldTest::TearDown();
    }

    int sceneSize = 64;
    RendererRegistry registry;
    std::unique_ptr<GlesTest::DeviceScope> scope;
    ScriptMapper* mapper = nullptr;
    Shader* errorShader = nullptr;
    std::vector<Object*> made;
};
