#pragma once
// The 128-bit keys by which the real-time GI runtime notices that its inputs changed (the
// environment, the skybox, a material, a light) and the collection of the lights that take part.
// Keys are chained SpookyHash values (HashBytes, GIDataStore.h): each step's result seeds the next.
//
// A material's key depends on its saved property values in any order, on the texture each
// texture property names (so a replaced sky texture is noticed), on its GI flags and keywords.
// Threads: main thread. Failures: none; (0, 0) stands for "nothing to light with".

#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"
#include "Services/Utility/ValueTypes.h"

class Light;
class Material;

// The render settings' ambient colours, all four channels times m_AmbientIntensity.
ColorRGBA GetScaledAmbientSkyColor();
ColorRGBA GetScaledAmbientEquatorColor();
ColorRGBA GetScaledAmbientGroundColor();

Hash128 DirectionKey(const Vector3f& direction);
Hash128 MatrixKey(const Matrix4x4f& matrix);
Hash128 MaterialKey(const Material* material);
Hash128 SkyboxKey(const Material* material);
Hash128 SkyboxEnvironmentKey();
Hash128 EnvironmentKey();
// Ignores where a directional light is, not where it points.
Hash128 LightStateHash(const Light& light);

// Appends the scene's enabled lights on active objects whose bake role has no bit outside the
// mask (every one with includeAll); answers how many it appended.
int CollectGILights(dynamic_array<Light*>& out, int bakeMask, bool includeAll = false);
