// olvex_datawriter: writes the client's data files from the recipes compiled into it.
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Tools/DataWriter/DataFileRecipes.h"

int main(int argc, char** argv)
{
    // The managed runtime first: the toolkit's atlases and fonts are script objects.
    StartScriptingWithoutPlayer();
    StartDataWriterFiles();
    return RunDataWriter(argc, argv);
}
