#pragma once
// Engine start-up and shutdown: the two start-up stages the shell calls before and after the
// graphics device exists, the first scene, the player's quit and the engine shutdown in reverse
// order, the engine modules' create and destroy callbacks, and the graphics requirement check.
//
// Owns: the start-up statics (engine-graphics-initialised flag, the stage flags) and the module
// callback registrations; the services of other areas are borrowed through EngineServices.
// Threads: every function runs on the main thread.
// Failures: a stage that fails prints its console line and returns false; the shell then ends
// the process. Duplicate class ids and full callback lists are reported and start-up goes on.

#include <cstdint>
#include <string>

// Work of subsystems that this area cannot call directly (later areas, or parts that are not
// built yet). A null entry is work this build does not have and is skipped; a null query
// answers "absent".
struct EngineServices
{
    // Classes of later areas publish their callbacks here, before the class list runs.
    void (*publishClasses)();
    // Screen manager.
    void (*createScreenManager)();
    void (*destroyScreenManager)();
    // Once the early managers are loaded: the screen manager takes the player settings' allowed
    // orientations (it is made before the settings are read).
    void (*screenSettingsLoaded)();
    void (*resetCursor)();
    // Graphics start and stop.
    void (*createRenderTexturePool)();
    void (*clearRenderTexturePool)();
    void (*destroyRenderTexturePool)();
    void (*prepareGraphicsResources)();
    void (*releaseGraphicsResources)();
    void (*waitForGraphicsDevice)();
    // Graphics capability check: empty text when the device meets the requirements.
    std::string (*checkGraphicsRequirements)();
    void (*startHardwareReport)();
    void (*abortHardwareReport)();
    void (*initShaderTime)();
    // Once the global managers are loaded: warm the preloaded shader variants up.
    void (*warmUpPreloadedShaders)();
    // Scenes and loading.
    // Quit.
    bool (*quitRequested)();
    void (*setQuitRequested)(bool requested);
    void (*savePreferences)();
    void (*shutdownScriptingRuntime)();
    void (*releaseShellInput)();
};

EngineServices& GetEngineServices();
// Fills the frame services and the quit query with the engine's own managers (time, input,
// build settings, behaviour managers, delayed calls, preloading); InitializeEngine calls it once
// the classes are initialised.
void InstallEngineFrameServices();

// The build's engine version text, printed when graphics start.
extern const char* const kEngineVersionText;

// Before the early managers are preloaded a damaged "mainData" fails the stage, and after it every
// file of the build (FindUnreadableBuildFile) must open: a missing or damaged one fails the stage
// with its name. Every file is also compared with the build's list of data files, which the data
// writer leaves in the data folder (DataFileManifest.h): a folder without a list that reads, or a
// file that differs from it in length or sum, fails the stage with the file named.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath);
// The time the stage above spent checking the data files (the list read, the files opened and
// summed), in nanoseconds; 0 before it ran.
int64_t PlayerStartupDataCheckNanoseconds();
class LoadSceneOperation;
bool PlayerInitEngineGraphics();
// What the stage that failed last said, as the shell shows it to the player (for a data file, one
// sentence naming it); empty while none failed.
const std::string& PlayerStartupFailureText();
// Classes, managers and modules; the classes' initialize callbacks run here.
bool InitializeEngine();
// Once per process: the version line, the classes' post-initialize callbacks, the message-handler
// table, then the built-in resources and the device's resources.
bool InitializeEngineGraphics();
void PlayerStartFirstScene();
// Loads the scene of build index 0 from "mainData" after resetting the scene state and the clocks.
// Synchronous: returns once the load is integrated, with null. Asynchronous: returns the queued
// operation (the caller holds a reference and releases it); null when nothing could be queued.
LoadSceneOperation* LoadFirstScene(bool async = false);
// False when a script cancelled the quit (only without forceQuit); the player keeps running.
bool StopPlayer(bool forceQuit);
void ShutdownEngine();
void RegisterDefaultResourcePaths(const std::string& bundlePath);
bool IsEngineGraphicsInitialized();

// What the graphics check reads of the device.
enum GraphicsRendererKind : int
{
    kGraphicsRendererOpenGLES = 0,
    kGraphicsRendererOpenGLCore = 1,
    kGraphicsRendererOther = 2,
};
struct GraphicsRequirementsInput
{
    GraphicsRendererKind renderer;
    int esLevel; // 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1
    int majorVersion;
    int minorVersion;
    std::string rendererName;
};
std::string CheckGraphicsApiRequirements(const GraphicsRequirementsInput& device);

// The six engine modules, in registration order.
enum EngineModule : int
{
    kModuleAnimation = 0,
    kModuleAudio,
    kModulePhysics,
    kModulePhysics2D,
    kModuleTextRendering,
    kModuleIMGUI,
    kEngineModuleCount
};
// A module's area installs what its create and destroy callbacks do; until it does they do
// nothing.
struct EngineModuleHooks
{
    void (*create)();
    void (*destroy)();
};
void SetEngineModuleHooks(EngineModule module, EngineModuleHooks hooks);
// What SetEngineModuleHooks installed for a module (both null before).
EngineModuleHooks GetEngineModuleHooks(EngineModule module);
// The generated module list: each module adds a callback that does nothing, its create and its
// destroy callback.
void RegisterAllModules();
