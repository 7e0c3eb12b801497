#pragma once
// The game's scenes, named and ordered in Game/Content/ContentNames.h. Scene 0, the start-up
// scene, is added to "mainData" after its managers and atlases (AddGameScene); every further
// scene n is the file "level<n-1>" with its assets in "sharedassets<n>.assets".
//
// Every scene holds the UI root (a design-size root scaler and a panel) with its UI camera (an
// orthographic camera and the toolkit's event camera, and the audio listener), the panel-manager
// object with the panel manager, the notice strip with its ticker (its display - the sprite, icon
// and label - hidden until a notice comes) and a background with the scene's title. The start-up
// scene adds the services object (kept across scene loads; its component installer collects the
// device information and adds the network manager; it also carries the start-up bootstrap, the
// web-request runner and the avatar cache), the start-up frame with its progress bar and
// status label (with the status line that a click on the login button changes), and the login
// frame with the account and password boxes and the login button; the login scene shows the login
// frame again.
//
// Threads: main thread. Failures: false with `error` set.

#include <cstdint>
#include <string>

class ObjectFileBuilder;

// The design size of every scene's UI root, in UI units; the UI camera clears to kSceneClearColour.
inline constexpr int32_t kSceneDesignWidth = 320;
inline constexpr int32_t kSceneDesignHeight = 480;
inline constexpr uint8_t kSceneClearColour[4] = {24, 40, 64, 255};

// Texts the start-up and login screens show until their panels fill them.
inline constexpr const char* kLoginTitleText = "欢迎登录 Olvex";
inline constexpr const char* kAccountPlaceholderText = "Account";
inline constexpr const char* kPasswordPlaceholderText = "Password";
inline constexpr const char* kLoginCaptionText = "Log in";
inline constexpr const char* kStartupStatusText = "Starting...";
// The start-up scene's status line after a click on the login button.
inline constexpr const char* kLoginRequestedText = "Logging in...";
// The login button's click calls this method of the password box's text field, then (in the
// start-up scene) this one of the status line.
inline constexpr const char* kLoginButtonMethod = "Submit";
inline constexpr const char* kStatusLoginMethod = "ShowLoginRequested";

// Adds the objects of the scene of that name (one of ContentNames::kScenes) to the builder.
bool AddGameScene(ObjectFileBuilder& builder, const char* scene, std::string* error);
