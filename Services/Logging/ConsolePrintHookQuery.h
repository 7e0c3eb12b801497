#pragma once
// The console print hook installed now (null: none), so that a hook can pass lines on to the one
// it replaced.

#include "Services/Logging/Logging.h"

ConsolePrintHook GetConsolePrintHook();
