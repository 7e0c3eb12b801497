#pragma once
// Flare assets for the data writer (library DataWriterLighting): a flare over a texture, and the
// flare test scene, whose light draws a flare into a camera's flare layer. The game's own scenes
// hold no flare; the scene is written by the tests that load it.
//
// Threads: main thread. Failures: null or empty with `error` set; nothing is left behind.

#include <string>
#include <vector>

class Flare;
class Object;
class Texture2D;
struct FlareElement;

// A flare named `name` cutting its images from `texture` in `layout`.
Flare* MakeFlareAsset(const char* name, Texture2D* texture, int layout, const std::vector<FlareElement>& elements,
                      bool useFog);

// The flare test scene's objects, made from code and never woken, in the order to write them:
// "Flare Camera" (a perspective camera at the origin looking along +z, 60 degrees, clearing to a
// dark blue, with a FlareLayer), "Flare Light" (a warm point light at kFlareTestLightPosition
// whose "m_Flare" is the flare), the flare "TestFlare" and its texture "FlareImages" (64 x 64,
// layout 3: a soft disc, a ring, a small bright spot and a soft hexagon in its four cells, drawn
// by code). The flare's four elements lie at 0 (the source), 0.5, 1 (the screen centre) and 1.6
// of the way from the source through the centre. The caller owns the objects (once written,
// DestroyWrittenObjects of ObjectFileBuilder.h destroys them).
std::vector<Object*> MakeFlareTestScene(std::string* error);

inline constexpr float kFlareTestLightPosition[3] = {-3.5f, 2.5f, 10.0f};
