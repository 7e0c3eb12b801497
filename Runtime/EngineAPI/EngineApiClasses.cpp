#include "Runtime/EngineAPI/EngineApiClasses.h"

#include "Platform/Ravlet/Class.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/EngineAPI/Screen.h"

void PublishEngineApiClasses()
{
    rt::ClassOf<OlvexEngine::OlvexException>();
    rt::ClassOf<OlvexEngine::Screen>();
}
