// The client program: the shell's process entry driving the engine through its entry points,
// headless, for as long as OLVEX_RUN_SECONDS says (until the game quits when unset).
#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/ProcessEntry.h"
#include "Game/Screens/ScreenClasses.h"

int main(int argc, char** argv)
{
    // The data stores the toolkit's atlases, fonts and widgets and the game's and the screens'
    // components under their scripts; the game's services reach the toolkit's widgets.
    PublishClientProgramClasses();
    ShellRunOptions options;
    if (!ShellRunOptionsFromEnvironment(&options))
        return 1;
    EngineEntryShellEngine engine;
    return ShellProcessMain(argc, argv, engine, options);
}
