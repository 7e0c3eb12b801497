#pragma once
// The peer test's objects: what two clients started with OLVEX_PEER share. The start-up scene gets
// kPeerSceneObject, a root object whose network view (scene identifier kPeerSceneViewNumber,
// reliable with delta compression) observes its transform, so the server's moves of it reach every
// client; "resources.assets" gets the prefab kPeerShipPrefab (a root with a network view observing
// its transform, loaded by that path), and mainData's network manager names it by kPeerShipGUID, so
// a client's network instantiation of it is made on every peer.
//
// The objects are for the peer test alone: the writer adds them only when its command line carries
// kPeerSceneOption, so the data a player runs on has none.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include "Runtime/PeerNetworking/NetworkManagers.h"

#include <string>
#include <utility>
#include <vector>

class ObjectFileBuilder;
class WriterKit;

inline constexpr const char* kPeerSceneOption = "--peer-scene";
inline constexpr const char* kPeerSceneObject = "PeerSceneObject";
inline constexpr uint32_t kPeerSceneViewNumber = 1;
inline constexpr const char* kPeerShipPrefab = "PeerShip";
inline constexpr NetworkAssetGUID kPeerShipGUID{{0x9e3779b9u, 0x7f4a7c15u, 0x2545f491u, 0x4f6cdd1du}};

// The scene object, into the start-up scene's file.
bool AddPeerSceneObject(ObjectFileBuilder& builder, std::string* error);
// The prefab, made with the resources' kit and entered into `paths`; mainData's network manager
// (in `mainData`) names it.
bool AddPeerShipPrefab(WriterKit& kit, ObjectFileBuilder& mainData, std::vector<std::pair<std::string, Object*>>& paths,
                       std::string* error);
