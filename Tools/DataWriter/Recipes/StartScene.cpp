/*
 * Builds a small scene of an orthographic camera, a still coloured square and a second square that
 * an Animation slides sideways, and gives it to an ObjectFileBuilder. The shader is looked up
 * first, then the texture, meshes, clip and material are made, and the scene objects that refer to
 * them come last. Until the material exists, a failure destroys what was made and returns at once.
 * After that a failure is only remembered in a flag, and everything collected still goes to the
 * builder, which takes ownership.
 */
#include "Tools/DataWriter/Recipes/StartScene.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/UIShaderNames.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/TextureAssets.h"

#include <vector>

namespace
{
// A 2 x 2 opaque white PNG: the quad's colour comes from its vertices alone.
constexpr uint8_t kWhitePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x05, 0x0c, 0x30, 0x06, 0x00, 0x8f, 0x82, 0x0f,
    0xf1, 0x21, 0xcd, 0x18, 0x27, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// T must be the class that classID names, since the cast is unchecked. Game objects and transforms
// are made through it too, so they also start from their defaults.
template <class T>
T* NewComponent(int classID)
{
    T* object = static_cast<T*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (object != nullptr)
        object->ResetToDefaults();
    return object;
}

// A game object with a transform at `position` and the given components, active as a scene's
// objects are. Null when a class cannot be made.
GameObject* NewSceneObject(const char* name, const Vector3f& position, std::vector<Object*>& out)
{
    GameObject* go = NewComponent<GameObject>(kClassID_GameObject);
    Transform* transform = NewComponent<Transform>(kClassID_Transform);
    if (go == nullptr || transform == nullptr)
        return nullptr;
    go->SetObjectName(name);
    // The transform goes on before the caller attaches anything else, so it is the object's first
    // component.
    go->AppendComponentNoNotify(transform);
    transform->SetLocalPosition(position);
    out.push_back(go);
    out.push_back(transform);
    return go;
}

// A null component leaves both the object and the list untouched, so callers can pass the result
// of NewComponent straight in.
bool Attach(GameObject& go, Component* component, std::vector<Object*>& out)
{
    if (component == nullptr)
        return false;
    go.AppendComponentNoNotify(component);
    out.push_back(component);
    return true;
}

// A square of the given half size and colour in the z = 0 plane.
MeshAssetDescription Square(float s, const uint8_t rgba[4])
{
    const PackedColor32 colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
    MeshAssetDescription quad;
    // Corners run lower left, upper left, upper right, lower right, so the side is twice s: 0.5
    // gives a 1 x 1 square. The uv list and the triangle indices depend on this order, and both
    // triangles wind the same way.
    quad.positions = {{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
    quad.colors = {colour, colour, colour, colour};
    quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    quad.subMeshTriangles = {{0, 1, 2, 2, 3, 0}};
    return quad;
}

// The slider's clip: its own position, resting, sliding straight, resting (clamped forever).
AnimationClip* MakeSlideClip()
{
    auto* clip = static_cast<AnimationClip*>(
        CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->SetObjectName("StartSlide");
    clip->SetWrapMode(kWrapClampForever);
    const Vector3f from(kStartSceneSliderFrom, kStartSceneSliderY, 0.0f);
    const Vector3f to(kStartSceneSliderTo, kStartSceneSliderY, 0.0f);
    // Distance over time, which makes the slide straight: from -3 to 3 in 2 seconds would be 3
    // units per second. The end time must be later than the start time, or this divides by zero.
    const Vector3f slope = (to - from) * (1.0f / (kStartSceneSlideEnd - kStartSceneSlideStart));
    Vector3Curve curve;
    curve.AddKey(Vector3Curve::Keyframe(0.0f, from));
    Vector3Curve::Keyframe start(kStartSceneSlideStart, from);
    // Only the outgoing slope is set. The incoming one shapes the stretch before this key, where
    // the slider has to stay still.
    start.outSlope = slope;
    curve.AddKey(start);
    Vector3Curve::Keyframe end(kStartSceneSlideEnd, to);
    end.inSlope = slope;
    curve.AddKey(end);
    clip->AddPositionCurve("", curve);
    return clip;
}
} // namespace

bool AddStartScene(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error)
{
    // The shader belongs to the mapper's side: it is never put in `assets`, so no failure path
    // here destroys it.
    Shader* shader = mapper.FindShader(kUIDefaultShaderName);
    if (shader == nullptr)
    {
        *error = std::string("the start scene needs the shader ") + kUIDefaultShaderName;
        return false;
    }
    // Assets after the scene objects: the builder destroys in this order, and a renderer lets go
    // of its mesh when it goes.
    std::vector<Object*> assets;
    Texture2D* white = MakeTexture2DFromImage("White", kWhitePng, sizeof(kWhitePng), TextureAssetOptions{}, error);
    if (white == nullptr)
        return false;
    assets.push_back(white);

    // Each step runs only if the one before it succeeded, so a null `slide` stands for a failure
    // of any of the three.
    Mesh* mesh = MakeMeshAsset("StartQuad", Square(kStartSceneQuadHalfSize, kStartSceneQuadColor), false, error);
    Mesh* sliderMesh = mesh != nullptr ? MakeMeshAsset("StartSlider", Square(kStartSceneSliderHalfSize,
                                                                              kStartSceneSliderColor), false, error)
                                       : nullptr;
    AnimationClip* slide = sliderMesh != nullptr ? MakeSlideClip() : nullptr;
    if (slide == nullptr)
    {
        // The meshes are not in `assets` yet, so they are destroyed by hand here, skipping those
        // that were never made.
        for (Object* made : {static_cast<Object*>(sliderMesh), static_cast<Object*>(mesh)})
            if (made != nullptr)
                DestroyObjectNow(made);
        DestroyObjectNow(white);
        // Keeps the message a failed mesh left behind. This works only if the caller passes in an
        // empty string.
        if (error->empty())
            *error = "the start scene's slide clip was not made";
        return false;
    }
    assets.push_back(mesh);
    assets.push_back(sliderMesh);
    assets.push_back(slide);

    OlvexPropertySheet saved;
    OlvexTexEnv texture;
    texture.m_Texture = PPtr<Texture>(white);
    // Files the white texture under the name "_MainTex", the property through which the material
    // hands it to the shader.
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), texture);
    Material* material = Material::CreateStored("StartQuad", PPtr<Shader>(shader), saved);
    if (material == nullptr)
    {
        *error = "the start quad's material was not made";
        for (Object* asset : assets)
            DestroyObjectNow(asset);
        return false;
    }
    assets.push_back(material);

    std::vector<Object*> objects;
    // Cleared by any failure below, without leaving the function, so that what was already made
    // still reaches the builder.
    bool made = true;
    if (GameObject* go = NewSceneObject("Main Camera", Vector3f(0.0f, 0.0f, -10.0f), objects))
    {
        Camera* camera = NewComponent<Camera>(kClassID_Camera);
        // `&=` evaluates its right side even when `made` is already false, so the attaching is
        // still attempted.
        made &= Attach(*go, camera, objects);
        if (camera != nullptr)
        {
            camera->SetClearFlags(2);
            // The constants are 0 to 255 bytes and the colour wants 0 to 1, so 51 becomes 0.2.
            // Dividing by 255.0f avoids integer division.
            camera->SetBackgroundColor(ColorRGBA{kStartSceneBackground[0] / 255.0f, kStartSceneBackground[1] / 255.0f,
                                                 kStartSceneBackground[2] / 255.0f, kStartSceneBackground[3] / 255.0f});
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(kStartSceneOrthographicSize);
        }
    }
    else
        made = false;
    if (GameObject* go = NewSceneObject("StartQuad", Vector3f(0.0f, 0.0f, 0.0f), objects))
    {
        MeshFilter* filter = NewComponent<MeshFilter>(kClassID_MeshFilter);
        MeshRenderer* renderer = NewComponent<MeshRenderer>(kClassID_MeshRenderer);
        made &= Attach(*go, filter, objects) && Attach(*go, renderer, objects);
        if (filter != nullptr && renderer != nullptr)
        {
            filter->SetMesh(mesh);
            // The slot has to exist before index 0 can be filled. Both squares share this one
            // material, as their colours are in the vertices.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
        }
    }
    else
        made = false;
    // Equal to the clip's first key, so the slider does not jump when the animation starts.
    const Vector3f sliderStart(kStartSceneSliderFrom, kStartSceneSliderY, 0.0f);
    if (GameObject* go = NewSceneObject("StartSlider", sliderStart, objects))
    {
        MeshFilter* filter = NewComponent<MeshFilter>(kClassID_MeshFilter);
        MeshRenderer* renderer = NewComponent<MeshRenderer>(kClassID_MeshRenderer);
        Animation* animation = NewComponent<Animation>(kClassID_Animation);
        made &= Attach(*go, filter, objects) && Attach(*go, renderer, objects) && Attach(*go, animation, objects);
        if (filter != nullptr && renderer != nullptr && animation != nullptr)
        {
            filter->SetMesh(sliderMesh);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            // Set as the default clip and also added to the component's list; playing
            // automatically starts the default one.
            animation->SetClip(PPtr<AnimationClip>(slide));
            animation->AddClip(slide);
            animation->SetPlayAutomatically(true);
        }
    }
    else
        made = false;
    // Stored active, as a scene's objects are.
    for (Object* object : objects)
        if (GameObject* go = DynamicObjectCast<GameObject>(object))
            go->Activate();
    // Scene objects first, assets behind them, keeping the destruction order described above.
    objects.insert(objects.end(), assets.begin(), assets.end());
    // The builder owns what was made, added or not.
    for (Object* object : objects)
        if (builder.AddOwnedObject(object) == 0 && made)
        {
            *error = std::string("the start scene's ") + object->GetObjectName() + " was not added";
            // Also keeps the first message: with `made` false, later failures no longer write to
            // `error`, though the remaining objects are still handed over.
            made = false;
        }
    // Covers objects or components that came back null above, where no message was written.
    if (!made && error->empty())
        *error = "a start scene object could not be made";
    return made;
}
