// Game code for the layering check's own test (never compiled): the includes marked "planted" reach
// past the managed API and must be reported with this file and their line; the rest must not be.
#include "Game/Table/Seat.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/GameObjects/Transform.h" // planted
#  include <Runtime/Rendering/Meshes/Mesh.h> // planted: brackets, spaces after '#'
// #include "Runtime/Objects/GameObjects/GameObject.h" (a comment)
#include "Platform/Ravlet/Array.h"
	#include "Runtime/EngineAPIExtras/Helpers.h" // planted: indented, a folder beside the API's
#include "../../Runtime/Scripting/ScriptApi.h" // planted: a relative path to the engine
#include "Game/Table/Runtime/Clock.h"
#include "../../Runtime/EngineAPI/Rendering/MeshApi.h"
