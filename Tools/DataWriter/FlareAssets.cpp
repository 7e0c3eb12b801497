/*
 * Draws a four-cell greyscale image, wraps it in a flare and builds a camera and a light around
 * that flare, entirely in memory. The scene function makes the texture first, then the flare that
 * refers to it, then the light that refers to the flare, because each link is an instance ID that
 * exists only once its target does. The object helpers share one list, which is the result on
 * success and the cleanup list on failure.
 */
#include "Tools/DataWriter/FlareAssets.h"

#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/TextureAssets.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kCell = 32; // the texture is 2 x 2 cells

// Packs one brightness into all three colour bytes with alpha fixed at 255. The clamp lets the
// shape formulas run below 0 or above 1, and adding 0.5 rounds to nearest: 0.5 becomes 128, so the
// pixel is 0xFF808080.
uint32_t Grey(float value)
{
    const uint32_t v = static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    return v | v << 8 | v << 16 | 255u << 24;
}

// Cell (c, r) of the texture as the flare cuts it: r counts from the top, rows are stored bottom
// first. Each cell's shape is a brightness at distance d (0 at the cell's centre, 1 at its edge)
// and angle a.
std::vector<uint32_t> FlareImagePixels()
{
    const int size = 2 * kCell;
    std::vector<uint32_t> pixels(size_t(size) * size, Grey(0.0f));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Flips the row, since y = 0 is the bottom: x = 10, y = 40 gives c = 0 and rowFromTop
            // = 23 / 32 = 0, so image 0, while y = 0 gives row 1 and image 2.
            const int c = x / kCell, rowFromTop = (size - 1 - y) / kCell;
            const int image = rowFromTop * 2 + c;
            const float half = kCell * 0.5f;
            // Measured at pixel centres, so each axis runs from -0.96875 to 0.96875 and is
            // symmetric about the cell's middle. In the corners d exceeds 1, where the disc
            // formula goes negative and ends up black.
            const float dx = (float(x % kCell) + 0.5f - half) / half, dy = (float(y % kCell) + 0.5f - half) / half;
            const float d = std::sqrt(dx * dx + dy * dy);
            float value = 0.0f;
            if (image == 0) // a soft disc
                value = 1.0f - d;
            else if (image == 1) // a ring
                value = 1.0f - std::abs(d - 0.7f) * 6.0f;
            else if (image == 2) // a small bright spot
                value = (0.45f - d) * 4.0f;
            else // a soft hexagon: the largest of three slab distances
            {
                // Taking the absolute value folds opposite sides together, so three directions 60
                // degrees apart are enough for six sides.
                float edge = 0.0f;
                for (float angle : {0.0f, 1.0471976f, 2.0943951f})
                    edge = std::max(edge, std::abs(dx * std::cos(angle) + dy * std::sin(angle)));
                // Full white up to an edge distance of about 0.52, fading to black at 0.85. The
                // hexagon's corners then lie at 0.85 / cos(30 degrees), about 0.98, so the shape
                // does not spill into the neighbouring cells.
                value = (0.85f - edge) * 3.0f;
            }
            pixels[size_t(y) * size + size_t(x)] = Grey(value);
        }
    return pixels;
}

// A game object with a transform at the position, active, its components to be appended.
GameObject* MakeObject(const char* name, const Vector3f& position, std::vector<Object*>& made)
{
    auto* go = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform =
        static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    // Each object is listed before the null check below, so if only one of the two was created the
    // caller's cleanup still destroys it.
    if (go != nullptr)
        made.push_back(go);
    if (transform != nullptr)
        made.push_back(transform);
    if (go == nullptr || transform == nullptr)
        return nullptr;
    go->ResetToDefaults();
    transform->ResetToDefaults();
    go->SetObjectName(name);
    go->AppendComponentNoNotify(transform);
    transform->SetLocalPosition(position);
    // Activated while the transform is its only component: the components set up below never
    // register anywhere in this program.
    go->Activate();
    return go;
}

// A component of the class, reset; appended to the game object once `set` has filled it.
template <class T, class Set>
T* AddComponentTo(GameObject* go, std::vector<Object*>& made, Set&& set)
{
    auto* component = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
        return nullptr;
    made.push_back(component);
    component->ResetToDefaults();
    set(*component);
    go->AppendComponentNoNotify(component);
    return component;
}

} // namespace

Flare* MakeFlareAsset(const char* name, Texture2D* texture, int layout, const std::vector<FlareElement>& elements,
                      bool useFog)
{
    auto* flare = static_cast<Flare*>(CreateObjectOfClass(kClassID_Flare, 0, kMemBaseObject, kCreateObjectDefault));
    if (flare == nullptr)
        return nullptr;
    flare->SetObjectName(name);
    FlareAsset& asset = flare->GetAsset();
    // Only the ID is kept, with 0 for no texture; the texture remains a separate object that the
    // caller must keep track of.
    asset.texture = texture != nullptr ? texture->GetInstanceID() : 0;
    asset.textureLayout = layout;
    asset.useFog = useFog;
    asset.elements = elements;
    return flare;
}

std::vector<Object*> MakeFlareTestScene(std::string* error)
{
    // Holds what has to be destroyed if a later step fails, and its order is the order of the
    // returned objects.
    std::vector<Object*> made;
    auto fail = [&](const char* what) {
        if (error != nullptr)
            *error = std::string("the flare test scene: ") + what;
        DestroyWrittenObjects(made);
        return std::vector<Object*>{};
    };
    TextureAssetOptions options;
    // Smaller mip levels would average pixels across cell borders and mix the four images.
    options.mipMaps = false;
    options.wrapMode = 1;
    std::string textureError;
    Texture2D* texture = MakeTexture2DFromPixels("FlareImages", 2 * kCell, 2 * kCell, FlareImagePixels(), options, &textureError);
    if (texture == nullptr)
        return fail(textureError.c_str());
    // The first number in each row matches the image number used in FlareImagePixels. The second
    // is the place along the line through the screen centre: with the source at -0.7 from the
    // centre, 1.6 lands at -0.7 + 1.6 * 0.7 = 0.42, on the opposite side.
    const std::vector<FlareElement> elements = {
        {0, 0.0f, 12.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), true, false, false, false},
        {1, 0.5f, 6.0f, ColorRGBA(0.3f, 0.9f, 0.5f, 1.0f), false, false, false, false},
        {2, 1.0f, 4.0f, ColorRGBA(1.0f, 0.9f, 0.4f, 1.0f), false, false, false, false},
        {3, 1.6f, 8.0f, ColorRGBA(0.4f, 0.5f, 1.0f, 1.0f), false, true, false, false},
    };
    Flare* flare = MakeFlareAsset("TestFlare", texture, 3, elements, false);
    if (flare == nullptr)
    {
        // The texture is not in the list yet, so it has to be added here for the cleanup to reach
        // it; the later failure paths do the same for the flare as well.
        made.push_back(texture);
        return fail("no flare object");
    }

    GameObject* cameraObject = MakeObject("Flare Camera", Vector3f(0.0f, 0.0f, 0.0f), made);
    if (cameraObject == nullptr ||
        AddComponentTo<Camera>(cameraObject, made, [](Camera& camera) {
            camera.SetClearFlags(2);
            camera.SetBackgroundColor(ColorRGBA(0.04f, 0.05f, 0.12f, 1.0f));
            camera.SetFieldOfView(60.0f);
            camera.SetNear(0.3f);
            camera.SetFar(100.0f);
        }) == nullptr ||
        AddComponentTo<FlareLayer>(cameraObject, made, [](FlareLayer&) {}) == nullptr)
    {
        made.push_back(flare);
        made.push_back(texture);
        return fail("no camera");
    }
    const Vector3f lightPosition(kFlareTestLightPosition[0], kFlareTestLightPosition[1], kFlareTestLightPosition[2]);
    GameObject* lightObject = MakeObject("Flare Light", lightPosition, made);
    if (lightObject == nullptr || AddComponentTo<Light>(lightObject, made, [&](Light& light) {
                                      light.SetType(kLightPoint);
                                      light.SetColor(ColorRGBA(1.0f, 0.85f, 0.6f, 1.0f));
                                      light.SetIntensity(1.0f);
                                      light.SetRange(20.0f);
                                      // The flare has to exist by now to have an ID, although it
                                      // comes after the light in the returned list.
                                      light.SetFlare(flare->GetInstanceID());
                                  }) == nullptr)
    {
        made.push_back(flare);
        made.push_back(texture);
        return fail("no light");
    }
    // Added last so that the flare and texture follow the scene objects; from here on the caller
    // owns everything in the list.
    made.push_back(flare);
    made.push_back(texture);
    return made;
}
