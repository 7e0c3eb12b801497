#include "Runtime/EngineAPI/OlvexException.h"

#include "Platform/Ravlet/Register.h"

OLX_REGISTER_NAMED(OlvexEngine::OlvexException, "OlvexException", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
}
