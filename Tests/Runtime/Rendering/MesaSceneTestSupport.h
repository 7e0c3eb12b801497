#pragma once
// The camera world drawing on Mesa: the frame's camera steps over a GLES 3 device, the shipped
// error shader as the default shader, a script mapper in its slot, and what a test makes (game
// objects, objects and the shipped shaders it parses) destroyed with it in a safe order, the
// sky's meshes and material too; a derived fixture releases its own materials first.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A pass that draws its geometry in one colour (a GLSL vec4 expression, which may use what
// `declarations` declares for the fragment stage).
inline std::string OneColourPass(const std::string& tags, const std::string& colour, const std::string& declarations = "")
{
    return "    Pass {\n" + tags +
           "      Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" + declarations +
           "void main() { gl_FragData[0] = " + colour + "; }\n"
           "#endif\n"
           "\" } }\n"
           "      Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } }\n"
           "    }\n";
}

// The render texture a global texture property of the shader state names; null without one.
inline RenderTexture* GlobalRenderTexture(const char* property)
{
    const Tintlore::TextureEnv* record =
        GetGlobalShaderState()->sheet->FindTextureRecord(FastPropertyName::IndexOf(property));
    if (record == nullptr)
        return nullptr;
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(kClassID_RenderTexture, textures, false);
    for (Object* object : textures)
        if (static_cast<RenderTexture*>(object)->GetTextureId() == record->textureID)
            return static_cast<RenderTexture*>(object);
    return nullptr;
}

// One pass of a test sky: no depth writes, both sides, one colour (a GLSL vec4 expression).
inline std::string SkyFace(const char* colour)
{
    return std::string("    Pass {\n      ZWrite Off Cull Off\n"
                       "      Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n"
                       "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nvoid main() { gl_FragData[0] = ") +
           colour + "; }\n#endif\n\" } }\n      Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } }\n    }\n";
}

class MesaSceneTest : public CameraRenderWorldTest
{
protected:
    // shellApi: the GLES level of the device (3, or 2 for the first level).
    void SetUpMesaScene(int screenSize, int shellApi = 3)
    {
        CameraRenderWorldTest::SetUp();
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        // Quality levels other tests applied leave their texture mip limit and anisotropy behind;
        // the scenes' pixels are those of the start values.
        ResetTextureGlobals();
        InstallPropertySheetLookups();
        Renderer::SetRegistry(&registry);
        scope = std::make_unique<GlesTest::DeviceScope>(shellApi);
        ASSERT_TRUE(scope->created);
        screen.width = screenSize;
        screen.height = screenSize;
        errorShader = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        ASSERT_NE(errorShader, nullptr);
        Shader::SetDefault(errorShader);
        mapper = static_cast<ScriptMapper*>(
            CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(mapper, nullptr);
        SetGameManagerAt(4, mapper);
    }
    void TearDownMesaScene()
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
        for (Shader* shader : shaders)
            DestroyObjectNow(shader);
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
    // A shipped shader parsed for the device, destroyed with the test; named in the script mapper
    // when `mapped`. Null when the list has no such shader or it does not parse.
    Shader* ParseShipped(const std::vector<ShippedShader>& list, const char* declaredName, bool mapped)
    {
        Shader* shader = MakeParsedShippedShader(list, declaredName);
        if (shader == nullptr)
            return nullptr;
        shaders.push_back(shader);
        if (mapped)
        {
            mapper->GetShaders().Add(PPtr<Shader>(shader), declaredName);
            mapper->GetShaders().RebuildNameIndex();
        }
        return shader;
    }

    // A game object drawing a triangle mesh of the data with the material; both are destroyed
    // with the test. Null (with a failure) when the mesh does not take the data.
    MeshRenderer* AddMeshObject(const char* name, const std::vector<Vector3f>& positions,
                                const std::vector<Vector3f>& normals, const std::vector<int32_t>& triangles,
                                Material* material)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        if (!mesh->SetVertices(positions.data(), uint32_t(positions.size())) ||
            !mesh->SetNormals(normals.data(), uint32_t(normals.size())))
        {
            ADD_FAILURE() << "the mesh " << name << " did not take its vertices";
            return nullptr;
        }
        mesh->SetSubMeshCount(1, false);
        if (!mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0))
        {
            ADD_FAILURE() << "the mesh " << name << " did not take its triangles";
            return nullptr;
        }
        return AddRendererObject(name, mesh, material);
    }
    // A game object drawing the mesh with the material; destroyed with the test.
    MeshRenderer* AddRendererObject(const char* name, Mesh* mesh, Material* material)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassID_MeshFilter))->SetMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }
    // A quad of two triangles (corners in order around it), destroyed with the test, whose listed
    // UV sets run from (0, 0) at the first corner to (1, 1) at the third; normals when given.
    Mesh* AddQuadMesh(const Vector3f (&corners)[4], std::initializer_list<int> uvSets, const Vector3f* normals = nullptr)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        if (normals != nullptr)
        {
            EXPECT_TRUE(mesh->SetNormals(normals, 4));
        }
        for (int set : uvSets)
            EXPECT_TRUE(mesh->SetUv(set, uvs, 2, 4));
        mesh->SetSubMeshCount(1, false);
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        return mesh;
    }

    // One frame of every camera on the device, its screen read back (RGBA rows from the bottom).
    std::vector<uint8_t> RenderCamerasAndReadBack(int size)
    {
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        std::vector<uint8_t> frame(size_t(size) * size * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, size, size, frame.data()));
        device.EndFrame();
        return frame;
    }

    RendererRegistry registry;
    std::unique_ptr<GlesTest::DeviceScope> scope;
    Shader* errorShader = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Object*> made;
    std::vector<Shader*> shaders;
};
