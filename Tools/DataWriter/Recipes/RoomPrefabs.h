#pragma once
// The rooms' prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h
// (kRoomPrefabs): the room list (a grid the room buttons of the selected games fill), the server
// list popup with its item and backdrop, the table list popup (search box and button, a grid of
// table items, the private-table, quick and close buttons) with its table item and search item,
// the table password and private table panels, the match waiting, information (two pages of four
// lines) and two result panels, the two popups of the way back to the lobby, and the room chat
// (line list, player list, input, send and close). Each carries its behaviour with its fields set
// to its own children; popups and panels have a collider that keeps taps from the screen beneath.
//
// The room scenes' objects: both room scenes get the header bar (notice, player count, leave
// button); the room scene adds the room list, the match room the match controller's object and
// the button that opens the server list.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class GameObject;
class Object;
class WriterKit;

// Texts the prefabs show until their behaviours fill them.
inline constexpr const char* kTableListTitle = "Tables";
inline constexpr const char* kSearchPlaceholder = "Table no.";
inline constexpr const char* kSearchCaption = "Find";
inline constexpr const char* kPrivateCaption = "Private";
inline constexpr const char* kQuickCaption = "Quick";
inline constexpr const char* kCloseCaption = "Close";
inline constexpr const char* kPasswordTitle = "Table password";
inline constexpr const char* kPrivateTitle = "Private table";
inline constexpr const char* kPasswordPlaceholder = "Password";
inline constexpr const char* kEnterCaption = "Enter";
inline constexpr const char* kCancelCaption = "Cancel";
inline constexpr const char* kLeaveCaption = "Leave";
inline constexpr const char* kServerListTitle = "Match rooms";
inline constexpr const char* kChatCaption = "Send";

// Adds the prefabs to the kit and their paths to `paths`.
bool AddRoomPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);

// True for the room and match-room scenes.
bool IsRoomScene(const char* scene);
// Adds the scene's room objects under the UI root.
bool AddRoomScene(WriterKit& kit, GameObject* root, const char* scene, std::string* error);
