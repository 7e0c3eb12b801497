#pragma once
// The natives of the immediate-mode GUI's managed classes (Runtime/EngineAPI/GUI/GUIApi.h and
// GUILayoutApi.h): events, styles, style states, offsets, the label and button controls, window
// rectangles and the GUI utilities. The copy buffer's natives are the engine's
// (RegisterTextEditingInternalCalls).
//
// Threads: main thread. Failures: an accessor of an object without its record raises
// NullReferenceException "GetRef"; a null content converts to empty content with the warning
// "GUIContent is null. Use GUIContent.none.".

#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"

namespace rt
{
class Object;
}

void RegisterIMGUIInternalCalls();

// The GUI's one temporary content record, filled from a managed GUIContent.
const GUIContentData& ConvertContent(rt::Object* content);

// The default skin: the built-in "GameSkin/GameSkin.guiskin", looked up once and kept by instance
// id. SetDefaultGUISkin replaces the kept one (programs without built-in resources).
rt::Object* GetDefaultGUISkin();
void SetDefaultGUISkin(InstanceID skin);
