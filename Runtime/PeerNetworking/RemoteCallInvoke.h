#pragma once
// Arriving remote calls decoded against the parameter list of the script method they name, then
// invoked. Parameters travel as the state packer writes them without delta: bool one bit, int and
// float 32 bits, string the kit's compressed string, Vector3 three floats, Quaternion four;
// one-dimensional arrays of bool, byte, int, float, Vector3 or Quaternion as a 32-bit count and
// the elements' raw bytes.
//
// Failures: a parameter of another type, a short stream, or an array count beyond what the
// stream holds (checked before the array is made) logs the mismatch and calls nothing.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Scripting/ScriptApi.h"

class NetworkManager;

// True when the method ran without a managed exception; an exception is logged with the context
// instance id.
bool InvokeRemoteCall(NetworkManager& manager, rt::Object* target, ScriptMethod method, RakNet::BitStream& arguments,
                      int contextInstanceID);
