#pragma once
// The start-up and login screens the data carries: in the start-up scene the start-up check screen
// (its bar grows from nothing to the track's full width as the start-up services come up, its
// status label names the step it waits for) and the login frame it shows when it starts; in the
// login scene the login frame alone; in the loading scene the loading screen. The login frame holds
// the login panel with its account and password boxes, the show-password box, the login,
// quick-start, register, reset and messaging-app buttons and the connecting indicator (hidden
// until a logon is in flight). For "resources.assets": the start-up failure panel, the two update
// prompts, the registration forms (plain and with identity), the two reset panels, the account
// menu and the two-input form.
//
// Threads: main thread. Failures: null or false with `error` set.

#include <string>
#include <utility>
#include <vector>

class GameObject;
class Object;
class WriterKit;

// Texts the screens show until their panels fill them.
inline constexpr const char* kLoginTitleText = "欢迎登录 Olvex";
inline constexpr const char* kAccountPlaceholderText = "Account";
inline constexpr const char* kPasswordPlaceholderText = "Password";
inline constexpr const char* kLoginCaptionText = "Log in";
inline constexpr const char* kQuickStartCaptionText = "Quick start";
inline constexpr const char* kConnectingText = "Connecting...";
inline constexpr const char* kShowPasswordText = "Show password";
inline constexpr const char* kRegisterCaptionText = "Register";
inline constexpr const char* kResetCaptionText = "Reset";
inline constexpr const char* kWechatCaptionText = "WeChat";
inline constexpr const char* kUpdateTitleText = "New version";
inline constexpr const char* kUpdateText = "A new version of the game is out.";
inline constexpr const char* kUpdateCaptionText = "Update";
inline constexpr const char* kLaterCaptionText = "Later";
inline constexpr const char* kRegisterTitleText = "New account";
inline constexpr const char* kResetTitleText = "New password";
inline constexpr const char* kAccountMenuTitleText = "Account";
inline constexpr const char* kIdentityCaptionText = "Verify identity";
inline constexpr const char* kPasswordCaptionText = "Password";
inline constexpr const char* kFormTitleText = "Details";
inline constexpr const char* kNamePlaceholderText = "Name";
inline constexpr const char* kIdPlaceholderText = "Id number";
inline constexpr const char* kConfirmPlaceholderText = "Password again";
inline constexpr const char* kNewPasswordPlaceholderText = "New password";
inline constexpr const char* kPhonePlaceholderText = "Phone";
inline constexpr const char* kCodePlaceholderText = "Code";
inline constexpr const char* kCodeCaptionText = "Send";
inline constexpr const char* kConfirmCaptionText = "OK";
inline constexpr const char* kBackCaptionText = "Back";
inline constexpr const char* kFirstPlaceholderText = "First";
inline constexpr const char* kSecondPlaceholderText = "Second";
inline constexpr const char* kStartupStatusText = "Starting...";
inline constexpr const char* kStartupFailureText = "The game could not start.";
inline constexpr const char* kStartupQuitCaption = "Quit";
inline constexpr const char* kLoadingText = "Loading...";
// The start-up bar's full width, in its own units (the bar stands twice as wide on the screen).
inline constexpr int kStartupBarWidth = 300;
// The start-up screen's frame around the bar and its status text.
inline constexpr int kStartupScreenWidth = 2 * kStartupBarWidth + 40;
inline constexpr int kStartupScreenHeight = 96;
// Where the scenes place the login frame and the start-up screen: the frame's top stays below the
// start slider's track, the start-up screen along the bottom edge.
inline constexpr float kLoginFrameY = 20.0f;
inline constexpr float kStartupScreenY = -268.0f;

// The login frame under `root` at height `y`; `shown` false stores it hidden (the start-up screen
// shows it). Answers the frame.
GameObject* AddLoginFrame(WriterKit& kit, GameObject* root, float y, bool shown, std::string* error);
// The start-up check screen under `root` at height `y`, waiting for the services on `services` and
// showing `content` when it starts.
bool AddStartupScreen(WriterKit& kit, GameObject* root, float y, GameObject* services, GameObject* content,
                      std::string* error);
// The loading screen under `root` at height `y`: a track with its bar (width 0 until the load
// shows progress) and a label.
bool AddLoadingScreen(WriterKit& kit, GameObject* root, float y, std::string* error);
// The login prefabs, with their paths added to `paths`.
bool AddLoginPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
