#pragma once
// The rooms' part of the screen bridge (Game/Net/HostBridges.h): which of their controllers
// exist (the table list for the lobby entry, the room header for the second screen, the match
// controller for the room frame), the keep-connection flag of the table list, the match messages
// and the way back to the lobby for the match controller, and the table list a room entry opens.
// Every other call goes on to the next link of the chain (Core/ScreenBridgeChain.h). Installed
// once, by the first table list, header bar or match controller that wakes.
// Threads: main thread only.

void InstallRoomsBridge();
