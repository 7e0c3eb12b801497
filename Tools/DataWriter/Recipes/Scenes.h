#pragma once
// The game's scenes, named and ordered in Game/Content/ContentNames.h. Scene 0, the start-up
// scene, is added to "mainData" after its managers and atlases (AddGameScene); every further
// scene n is the file "level<n-1>" with its assets in "sharedassets<n>.assets".
//
// Every scene holds the UI root (a design-size root scaler and a panel) with its UI camera (an
// orthographic camera and the toolkit's event camera, and the audio listener), the panel-manager
// object with the panel manager, the notice strip with its ticker (its display - the sprite, icon
// and label - hidden until a notice comes) and a background with the scene's title; outside the
// tables the background stretches to the screen and the strip spans the narrowest landscape screen. The start-up
// scene adds the services object (kept across scene loads; its component installer collects the
// device information and adds the network manager; it also carries the start-up bootstrap, the
// web-request runner, the game data, the game flow, the avatar cache and the sound player with its
// music source), the shell's message receiver on an object of its own, the start-up check screen
// and the login frame it shows (LoginScreens.h); the login scene shows the login frame again; the
// loading scene its loading screen with the bar.
//
// Threads: main thread. Failures: false with `error` set.

#include "Tools/DataWriter/Recipes/LoginScreens.h"

#include <cstdint>
#include <string>

class ObjectFileBuilder;

// The design size of every scene's UI root, in UI units: 640 units span the landscape phone
// screen's height (its 1136 x 640 pixels, one unit a pixel), and the 960 units a 480 x 320 point
// screen is wide always fit (the root's rule: the whole design stands on the screen, a narrower
// screen shows it smaller, the UI camera's space following the root's height). The UI camera clears
// to kSceneClearColour.
inline constexpr int32_t kSceneDesignWidth = 960;
inline constexpr int32_t kSceneDesignHeight = 640;
inline constexpr uint8_t kSceneClearColour[4] = {24, 40, 64, 255};
// The scenes' background behind their screens (the launch images share it).
inline constexpr float kSceneBackgroundColour[4] = {0.35f, 0.45f, 0.6f, 1.0f};

// Adds the objects of the scene of that name (one of ContentNames::kScenes) to the builder.
bool AddGameScene(ObjectFileBuilder& builder, const char* scene, std::string* error);
// The shared-assets file of a scene other than the start-up scene ("sharedassets<n>.assets"), or null.
const char* SceneAssetsFileName(const char* scene);
// The level file of scene n of ContentNames::kScenes (n >= 1): "level<n-1>".
const char* LevelFileName(int scene);
// The scene number (its index in ContentNames::kScenes) of the scene of that name, -1 for none.
int SceneNumber(const char* scene);
