#pragma once
// Links and registers the lobby's script components (called by PublishScreenClasses).
void PublishLobbyClasses();
