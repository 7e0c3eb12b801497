// Platform code for the layering check's own test (never compiled): a stand-in may use the
// services and other stand-ins, nothing of the engine, the shell or the game.
#include "Platform/Corlib/String.h"
#include "Services/Memory/MemoryMacros.h"
#include "Runtime/Scripting/ScriptApi.h" // planted: the engine above the services
// #include "Runtime/Objects/GameObjects/GameObject.h" (a comment)
#include "Game/Net/NetPacket.h" // planted: the game
#include "Platform/Ravlet/Array.h"
