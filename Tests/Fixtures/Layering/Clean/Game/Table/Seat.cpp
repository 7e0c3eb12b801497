// Game code for the layering check's own test (never compiled): every include keeps to the
// managed API, and the engine includes below are a comment and a folder of the game's own.
#include "Game/Table/Seat.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#  include <Runtime/EngineAPI/Rendering/MeshApi.h>
// #include "Runtime/Objects/GameObjects/GameObject.h"
#include "Platform/Ravlet/Array.h"
#include "Game/Table/Runtime/Clock.h"
