#pragma once
// What the account screens (the user information, avatar, crop, password and settings panels)
// ask of the lobby home panel, and their part of the screens' bridge (Game/Net/HostBridges.h).
//
// `LobbyHomeLink` is filled by the lobby home panel (its owner installs it once, at start-up or
// when the panel first wakes): whether the panel is open, its own avatar file (the picture the
// lobby and the user information panel show for a custom face), its upload of picture bytes
// in paced pieces and its hand-off of a photo file to the crop panel. Until it is filled the lobby
// counts as closed: no avatar file, no upload, no crop.
//
// The account part of the bridge answers whether the lobby home screen is there
// (SceneController::LobbyHome, from the link) and hands the shell's picked photo to the open
// avatar picture panel (UploadPickedPhoto), which passes it to the lobby's crop before anything is
// uploaded; every other call goes on to the bridge that was there before. Installing the link
// installs it, and so does the avatar picture panel when it wakes.
// Threads: main thread only.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

struct LobbyHomeLink
{
    // The lobby home panel is open.
    bool (*exists)() = nullptr;
    // Its own avatar file path.
    rt::Ref<rt::String> (*avatarFilePath)() = nullptr;
    // Sends the picture bytes to the game server in pieces.
    void (*uploadAvatarBytes)(rt::Ref<rt::Array<uint8_t>> bytes) = nullptr;
    // Opens the crop panel on the photo file (the avatar popup goes).
    void (*openPhotoCrop)(rt::Ref<rt::String> path) = nullptr;
};

void InstallLobbyHomeLink(const LobbyHomeLink& link);
// False while the link is not filled or the panel is closed.
bool LobbyHomeOpen();
// The lobby's avatar file path; null while the lobby is closed.
rt::Ref<rt::String> LobbyAvatarFilePath();
// Hands the bytes to the lobby's upload; false (nothing sent) while the lobby is closed.
bool UploadToLobby(rt::Ref<rt::Array<uint8_t>> bytes);
// Hands the photo file to the lobby's crop; false (nothing opened) while the lobby is closed.
bool CropInLobby(rt::Ref<rt::String> path);

void InstallAccountBridge();
