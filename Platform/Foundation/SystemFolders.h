#pragma once
// SystemFolders: where the application keeps its files, after the XDG base-directory rules,
// and the bundle (the folder that holds the game's "Data").
//
//   Preferences  $XDG_CONFIG_HOME/<app>        (default ~/.config/<app>)
//   Documents    $XDG_DATA_HOME/<app>/Documents (default ~/.local/share/...), persistent
//   Library      $XDG_DATA_HOME/<app>/Library   persistent
//   Caches       $XDG_CACHE_HOME/<app>          (default ~/.cache/<app>), purgeable
//   Temporary    $TMPDIR (default /tmp)
// An XDG variable that is empty or not an absolute path is ignored, as the rules say.
//
// Main thread, or any thread once start-up has set the names. The answer is computed on
// each call (callers that want a fixed answer keep the first one). Failure: an empty path
// when there is no home folder to build on, or when a folder to create cannot be made
// (creating needs the engine's file system, started at start-up).

#include <string>

enum class SystemFolderKind
{
    Preferences,
    Documents,
    Library,
    Caches,
    Temporary,
};

// The application's subfolder name; "olvex" until set.
void SetApplicationFolderName(const std::string& name);
const std::string& ApplicationFolderName();

// The folder's path; with create, missing folders are made first and a failure to make
// them gives an empty path.
std::string SystemFolder(SystemFolderKind kind, bool create = false);

// The bundle folder: the one given to SetMainBundlePath, else $OLVEX_BUNDLE_PATH, else the
// folder of the running program.
void SetMainBundlePath(const std::string& path);
std::string MainBundlePath();
