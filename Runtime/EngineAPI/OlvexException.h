#pragma once
// OlvexEngine.OlvexException: the engine's managed exception for engine-level errors, raised by
// native code through RaiseEngineException.

#include "Platform/Ravlet/Exception.h"

namespace OlvexEngine
{
class OlvexException : public sys::SystemException
{
    OLX_CLASS(OlvexException, sys::SystemException)
};
} // namespace OlvexEngine
