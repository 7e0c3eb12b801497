#pragma once
// The client's sample asset bundle: an "OlvexWeb" archive whose first file holds the bundle object
// and two text assets (the container's "rules" and "greeting", the greeting its main asset), and
// whose second holds a scene of one game object, its third the scene's shared assets (an empty
// preload list). Nothing in the game opens it; tests do.

// The archive, relative to the data folder.
inline constexpr const char kTableBundleFile[] = "Bundles/tablebundle.olvex";
// The archive's files, in archive order.
inline constexpr const char kTableBundleObjectsFile[] = "CAB-tablebundle";
inline constexpr const char kTableBundleSceneFile[] = "BuildPlayer-BundledTable";
inline constexpr const char kTableBundleSharedAssetsFile[] = "BuildPlayer-BundledTable.sharedAssets";
inline constexpr const char kTableBundleScene[] = "BundledTable";
inline constexpr const char kTableBundleSceneRoot[] = "BundledTableRoot";
inline constexpr const char kTableBundleRulesText[] = "Claim with three of a kind.";
inline constexpr const char kTableBundleGreetingText[] = "Welcome to the bundled table.";
