#pragma once
// The lobby's prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h: the
// home view (main view 0: the enter button standing for the four table games, two link buttons)
// and the game list view (main view 1: a grid of game items), the match page (main view 2: the
// match rooms and the quick match) and the match rooms (main view 4: the match server list), a game item (a button with the
// services' RoomEntryButton, its caption the game's name), the sign-in panel (its day grid and
// close button) with its day cell (title, the seven reward icons, amount, the day button with its
// index, stamp and hint, the signed mark and the member extra), the feature panel and the quick
// join's waiting panel. Each carries its behaviour with its fields set to its own children.
//
// The lobby scene's objects: the home panel (top bar with the avatar, nickname, score, member badge
// and back button; two rows of the ten action buttons; the lobby music from the resources file),
// the two avatar transfer bars (hidden until a transfer runs) and the web screens' entry buttons
// along the bottom.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class GameObject;
class Object;
class ObjectFileBuilder;
class WriterKit;

// Texts the prefabs show until their behaviours fill them.
inline constexpr const char* kEnterGamesCaption = "Play";
inline constexpr const char* kLinkCaptions[2] = {"Match site", "Club site"};
inline constexpr const char* kGameListTitle = "Games";
inline constexpr const char* kMatchViewTitle = "Matches";
inline constexpr const char* kRoomModeCaptions[2] = {"Match rooms", "Quick match"};
inline constexpr const char* kMatchServersCaption = "Choose a room";
inline constexpr const char* kSignInTitle = "Daily sign-in";
inline constexpr const char* kFeatureTitle = "Member features";
inline constexpr const char* kFeatureText = "Your member card brings double sign-in rewards.";
inline constexpr const char* kJoinWaitingText = "Finding a table...";
inline constexpr const char* kLobbyBackCaption = "Back";
// The games the enter button stands for, in its order.
inline constexpr int32_t kEnterGameIds[] = {10, 301, 333, 3001};

// Adds the prefabs to the kit and their paths to `paths` (main views 0, 1, 2 and 4 among them).
bool AddLobbyPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);

// Adds the lobby scene's objects under the UI root; the music clip is referred to in the
// resources file.
bool AddLobbyScene(ObjectFileBuilder& builder, WriterKit& kit, GameObject* root, std::string* error);
