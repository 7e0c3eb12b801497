// olvex_datawriter: writes the client's data files from the recipes compiled into it.
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Tools/DataWriter/DataFileRecipes.h"

int main(int argc, char** argv)
{
    // The managed runtime first: the toolkit's atlases and fonts and the built-in GUI skin are
    // script objects. The skin's constructors and styles reach the engine through internal calls.
    StartScriptingWithoutPlayer();
    RegisterScriptSupportInternalCalls();
    RegisterGUIStyleRecordInternalCalls();
    RegisterIMGUIInternalCalls();
    // Tweens (a switch's knob) make their default curve when they are made.
    RegisterMathInternalCalls();
    StartDataWriterFiles();
    return RunDataWriter(argc, argv);
}
