/*
 * Builds the sliding square, the pulsing square beside it and the camera that shows both, and
 * hands them to an ObjectFileBuilder. AddStartSlider makes the assets first and keeps them in one
 * list; AddSliderObjects then wires scene objects to them through a WriterKit, whose Finish comes
 * before the assets are handed over. Until then a failure destroys the list here, and afterwards
 * the builder owns it. AddStartOverlayCamera stands outside the unnamed namespace because the
 * start sprite's recipe calls it too.
 */
#include "Tools/DataWriter/Recipes/StartSlider.h"

#include "Game/App/AnimatorTriggerTimer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/AnimationBlobs.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <vector>

namespace
{
// A 2 x 2 opaque white PNG: the square's colour comes from its vertices alone.
constexpr uint8_t kWhitePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x05, 0x0c, 0x30, 0x06, 0x00, 0x8f, 0x82, 0x0f,
    0xf1, 0x21, 0xcd, 0x18, 0x27, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// A square of the given half size and colour in the z = 0 plane.
MeshAssetDescription Square(float s, const uint8_t rgba[4])
{
    const PackedColor32 colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
    MeshAssetDescription quad;
    // The corners run from bottom left, clockwise as the camera sees them. Colours and UVs follow
    // the same order, so a change to one list has to be made in all three.
    quad.positions = {{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
    quad.colors = {colour, colour, colour, colour};
    quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Two triangles sharing the diagonal from corner 0 to corner 2, both wound the same way so
    // that they face the same side.
    quad.subMeshTriangles = {{0, 1, 2, 2, 3, 0}};
    return quad;
}

// The slider's clip: its own position, resting, sliding straight, resting (clamped forever), and
// its scale, whole until the slider goes.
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
    // Units per second: 0.8 units in 0.25 s gives 3.2 along x and nothing along y or z. The
    // slide's end must stay later than its start, or this divides by zero.
    const Vector3f slope = (to - from) * (1.0f / (kStartSceneSlideEnd - kStartSceneSlideStart));
    Vector3Curve curve;
    curve.AddKey(Vector3Curve::Keyframe(0.0f, from));
    Vector3Curve::Keyframe start(kStartSceneSlideStart, from);
    // Only the slopes that face the move are set, here and on the end key. With both equal to the
    // average speed, a cubic between the two keys is a straight line, so the square neither eases
    // in nor out.
    start.outSlope = slope;
    curve.AddKey(start);
    Vector3Curve::Keyframe end(kStartSceneSlideEnd, to);
    end.inSlope = slope;
    curve.AddKey(end);
    clip->AddPositionCurve("", curve);
    // Whole until it goes, then nothing (a step: no key between them blends the two).
    Vector3Curve scale;
    const Vector3f whole(1.0f, 1.0f, 1.0f), none(0.0f, 0.0f, 0.0f);
    scale.AddKey(Vector3Curve::Keyframe(0.0f, whole));
    // The second whole key, at 2.74 s, confines the drop to the last hundredth of a second before
    // 2.75 s. Without it the scale would shrink gradually from time 0.
    scale.AddKey(Vector3Curve::Keyframe(kStartSceneSliderGone - 0.01f, whole));
    scale.AddKey(Vector3Curve::Keyframe(kStartSceneSliderGone, none));
    clip->AddScaleCurve("", scale);
    return clip;
}

// One of the pulser's clips: its own scale held for a second, with its runtime data.
AnimationClip* MakeHeldScaleClip(const char* name, float scale)
{
    auto* clip = static_cast<AnimationClip*>(
        CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->SetObjectName(name);
    // The Animator plays this clip through a controller, unlike the slide clip, which an Animation
    // component plays.
    clip->SetLegacy(false);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve curve;
    // Two equal keys a second apart give the clip its length while the scale stays constant;
    // looping then holds that scale for as long as the state lasts.
    for (float t : {0.0f, 1.0f})
        curve.AddKey(Vector3Curve::Keyframe(t, Vector3f(scale, scale, scale)));
    clip->AddScaleCurve("", curve);
    // Built last, once the curve and the settings are in place.
    BuildClipRuntimeData(*clip);
    return clip;
}

// The camera and the slider, made with the writer kit; false when one cannot be made.
bool AddSliderObjects(WriterKit& kit, Mesh* mesh, Material* material, AnimationClip* slide, Mesh* pulserMesh,
                      RuntimeAnimatorController* pulses)
{
    if (!AddStartOverlayCamera(kit, "Slider Camera", kStartSliderLayer, kStartSceneOrthographicSize))
        return false;

    // Placed where the clip's first key puts it, so the square does not jump when the clip takes
    // over.
    GameObject* slider = kit.Object("StartSlider", nullptr, kStartSceneSliderFrom, kStartSceneSliderY);
    auto* filter = static_cast<MeshFilter*>(kit.Native(slider, kClassID_MeshFilter));
    auto* renderer = static_cast<MeshRenderer*>(kit.Native(slider, kClassID_MeshRenderer));
    auto* animation = static_cast<Animation*>(kit.Native(slider, kClassID_Animation));
    if (filter == nullptr || renderer == nullptr || animation == nullptr)
        return false;
    slider->SetLayer(kStartSliderLayer);
    filter->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    // Both squares share this one material, since their colours are in their meshes.
    renderer->SetMaterial(material->GetInstanceID(), 0);
    animation->SetClip(PPtr<AnimationClip>(slide));
    // The clip is both the component's default, which automatic play starts, and an entry in its
    // clip list.
    animation->AddClip(slide);
    animation->SetPlayAutomatically(true);

    GameObject* pulser = kit.Object("StartPulser", nullptr, kStartScenePulserX, kStartScenePulserY);
    auto* pulserFilter = static_cast<MeshFilter*>(kit.Native(pulser, kClassID_MeshFilter));
    auto* pulserRenderer = static_cast<MeshRenderer*>(kit.Native(pulser, kClassID_MeshRenderer));
    auto* animator = static_cast<Animator*>(kit.Native(pulser, kClassID_Animator));
    auto* timer = kit.Script<AnimatorTriggerTimer>(pulser);
    if (pulserFilter == nullptr || pulserRenderer == nullptr || animator == nullptr || timer == nullptr)
        return false;
    // The same layer as the slider, so the one camera above draws both squares.
    pulser->SetLayer(kStartSliderLayer);
    pulserFilter->SetMesh(pulserMesh);
    pulserRenderer->SetMaterialCount(1);
    pulserRenderer->SetMaterial(material->GetInstanceID(), 0);
    animator->SetController(pulses);
    // The same constant names the trigger in the controller AddStartSlider makes; the two must
    // match for the pulse to play.
    timer->triggerName = rt::NewStringUtf8(kStartScenePulseTrigger);
    timer->firstDelay = kStartScenePulseAt;
    // Triggers fall at 1.5 s, 4.5 s, 7.5 s and so on. The period has to stay longer than the
    // one-second pulse for the square to be seen at rest in between.
    timer->period = kStartScenePulsePeriod;
    return true;
}
} // namespace

bool AddStartOverlayCamera(WriterKit& kit, const char* name, int layer, float orthographicSize)
{
    GameObject* eye = kit.Object(name, nullptr);
    auto* camera = static_cast<Camera*>(kit.Native(eye, kClassID_Camera));
    if (camera == nullptr)
        return false;
    static_cast<Transform*>(eye->FindTransform())->SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
    // After the UI camera, over its picture: depth only, and nothing but its own layer.
    camera->SetClearFlags(3);
    camera->SetDepth(1.0f);
    // One bit per layer: layer 9 gives 512. An object shows here only if its own SetLayer names
    // the same layer.
    camera->SetCullingMask(1 << layer);
    camera->SetOrthographic(true);
    // Half the view's height: size 1 shows y from -1 to 1, so the slider, centred at 0.88 and 0.1
    // each way, ends at 0.98, just inside the top edge.
    camera->SetOrthographicSize(orthographicSize);
    return true;
}

bool AddStartSlider(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error)
{
    // Looked up rather than made here, so the shader never joins the list of assets to destroy.
    Shader* shader = mapper.FindShader(kUIDefaultShaderName);
    if (shader == nullptr)
    {
        *error = std::string("the start slider needs the shader ") + kUIDefaultShaderName;
        return false;
    }
    // Each asset joins the list as soon as it is known to exist, so one call on any later failure
    // destroys all made so far.
    std::vector<Object*> assets;
    Texture2D* white = MakeTexture2DFromImage("White", kWhitePng, sizeof(kWhitePng), TextureAssetOptions{}, error);
    if (white == nullptr)
        return false;
    assets.push_back(white);
    Mesh* mesh = MakeMeshAsset("StartSlider", Square(kStartSceneSliderHalfSize, kStartSceneSliderColor), false, error);
    if (mesh == nullptr)
    {
        DestroyRecipeAssets(assets);
        return false;
    }
    assets.push_back(mesh);
    AnimationClip* slide = MakeSlideClip();
    if (slide == nullptr)
    {
        DestroyRecipeAssets(assets);
        *error = "the start slider's clip was not made";
        return false;
    }
    assets.push_back(slide);
    Mesh* pulserMesh = MakeMeshAsset("StartPulser", Square(kStartSceneSliderHalfSize, kStartScenePulserColor), false, error);
    AnimationClip* idle = MakeHeldScaleClip("Idle", 1.0f);
    AnimationClip* pulse = MakeHeldScaleClip("Pulse", kStartScenePulseScale);
    // All three are made before any is checked; those that exist are listed first, so the failure
    // branch below destroys them too.
    for (Object* made : {static_cast<Object*>(pulserMesh), static_cast<Object*>(idle), static_cast<Object*>(pulse)})
        if (made != nullptr)
            assets.push_back(made);
    // A missing mesh leaves the controller null as well, so the single test below covers both.
    RuntimeAnimatorController* pulses =
        pulserMesh != nullptr ? MakeTriggeredController("StartPulser", idle, pulse, kStartScenePulseTrigger, true) : nullptr;
    if (pulses == nullptr)
    {
        DestroyRecipeAssets(assets);
        // A message already written, such as one from the mesh, is kept; the general one only
        // fills a gap.
        if (error->empty())
            *error = "the start pulser's clips or controller were not made";
        return false;
    }
    assets.push_back(pulses);
    OlvexPropertySheet saved;
    OlvexTexEnv texture;
    texture.m_Texture = PPtr<Texture>(white);
    // The sheet must hold the texture before CreateStored is given it.
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), texture);
    Material* material = Material::CreateStored("StartSlider", PPtr<Shader>(shader), saved);
    if (material == nullptr)
    {
        DestroyRecipeAssets(assets);
        *error = "the start slider's material was not made";
        return false;
    }
    assets.push_back(material);

    WriterKitAssets kitAssets;
    if (!FindWriterKitAssets(builder, &kitAssets, error))
    {
        DestroyRecipeAssets(assets);
        return false;
    }
    // The scene objects go to the builder before the assets: it destroys in that order, and a
    // renderer lets go of its mesh when it goes. A kit not finished destroys its own objects.
    bool added = false;
    {
        // The inner block ends the kit's life before the assets are handed over.
        WriterKit kit(builder, kitAssets);
        if (!AddSliderObjects(kit, mesh, material, slide, pulserMesh, pulses))
        {
            DestroyRecipeAssets(assets);
            *error = "a start slider object could not be made";
            return false;
        }
        // The result is kept rather than returned, because the assets must still reach the builder
        // when Finish fails.
        added = kit.Finish(error);
    }
    // The builder owns what was made, added or not.
    return GiveRecipeAssets(builder, assets, added, "start slider's", error);
}
