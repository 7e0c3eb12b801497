#pragma once
// The engine view of the shell's touch tests: the client's own engine view.
#include "Classes/Screen/EngineView.h"

using EngineTouchView = EngineView;
