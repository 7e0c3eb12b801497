#pragma once
// The scene manager resolves scenes by name and build index from the build settings in their
// global slot; start-up installs this view of them.

void InstallBuildSceneListOfSettings();
