#pragma once
// Services code for the layering check's own test (never compiled): the services stand below
// everything, so every include of a folder above them is planted and must be reported.
#include "Services/Threads/Atomic.h"
#include "Platform/Ravlet/Object.h" // planted: a platform stand-in
#include <vector>
#include "Runtime/Objects/BaseObject.h" // planted: the engine
  #  include <Classes/Olvex/ShellEngine.h> // planted: the shell, brackets and spaces
#include "../../Game/Net/NetPacket.h" // planted: the game through a relative path
