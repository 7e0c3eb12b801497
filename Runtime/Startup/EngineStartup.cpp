/*
 * Brings the engine up in stages and takes it down again. PlayerInitEngineNoGraphics creates the
 * persistent manager, runs InitializeEngine and checks the data files; PlayerInitEngineGraphics
 * then readies graphics and loads the global managers, and PlayerStartFirstScene fills the manager
 * slots and loads scene 0. StopPlayer asks the scripts, then runs ShutdownEngine and removes what
 * must outlive it. Optional work goes through the function pointers in s_Services and
 * s_ModuleHooks, where a null entry is skipped. A failing start-up stage leaves its text in
 * s_StartupFailure through FailStage.
 */
#include "Runtime/Startup/EngineStartup.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Persistence/RuntimeHelpers.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StringUtility.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Startup/BuildSceneListOfSettings.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Startup/SettingsClasses.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <initializer_list>

const char* const kEngineVersionText = "1.0.0f1 (olvex)";

namespace
{
// The two slots whose managers StopPlayer tells about the quit, in this order.
constexpr int kNetworkManagerSlot = 13;
constexpr int kMasterServerInterfaceSlot = 14;
// Bits 0 to 20 set (0x1FFFFF), handed to LoadGlobalGameManagers by the graphics stage.
constexpr int kAllGlobalManagersMask = (1 << 21) - 1;

EngineServices s_Services = {};
// Set near the end of InitializeEngineGraphics and cleared by ShutdownEngine. It turns a second
// initialization into a no-op, and keeps shutdown from releasing graphics resources that were
// never prepared.
bool s_EngineGraphicsInitialized = false;
EngineModuleHooks s_ModuleHooks[kEngineModuleCount] = {};
// Written only by FailStage, and not cleared when a later stage succeeds.
std::string s_StartupFailure;
// Sums the two timed blocks of PlayerInitEngineNoGraphics; InitializeEngine and the manager
// preload run between or after them and are not counted.
int64_t s_DataCheckNs = 0;

// Adds the time from its making to its end to the data check's.
class DataCheckTime
{
public:
    // The steady clock never runs backwards, so a change of the system time cannot make the span
    // negative.
    DataCheckTime() : m_Start(std::chrono::steady_clock::now()) {}
    // Adding in the destructor also counts a check that leaves its block by an early return, so a
    // failed check is timed as well.
    ~DataCheckTime()
    {
        s_DataCheckNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_Start)
                             .count();
    }

private:
    std::chrono::steady_clock::time_point m_Start;
};

// The build's list of its data files, set on the persistent manager; a failure names the list.
UnreadableDataFile UseDataFileList(const std::string& dataFolder, std::string* problem)
{
    DataFileManifest list;
    bool missing = false;
    UnreadableDataFile unreadable;
    if (ReadDataFileManifest(dataFolder, &list, &missing, problem))
    {
        GetPersistentManager().SetDataFileManifest(dataFolder, list);
        // Still in its default state, which the caller's if reads as no failure.
        return unreadable;
    }
    // ReadDataFileManifest tells the two failures apart through missing: no list at all is
    // kMissing, and a list that was there but could not be read is kDamaged.
    unreadable.kind = missing ? UnreadableDataFile::kMissing : UnreadableDataFile::kDamaged;
    unreadable.path = kDataFileManifestName;
    return unreadable;
}

// A stage's failure: its console line, and what the shell shows the player (the line itself unless
// there is a plainer sentence). Answers false for the stage to return.
bool FailStage(const std::string& line, const std::string& shown = std::string())
{
    ConsolePrintf("%s\n", line.c_str());
    // Only the stored copy loses its trailing newlines: "bad setting\n\n" is kept as "bad
    // setting", while the console got the line unchanged plus one newline.
    s_StartupFailure = shown.empty() ? line : shown;
    while (!s_StartupFailure.empty() && s_StartupFailure.back() == '\n')
        s_StartupFailure.pop_back();
    return false;
}

// The stage failed by a data file: what the check found out first, then the file named.
bool FailUnreadable(const UnreadableDataFile& unreadable)
{
    if (!unreadable.message.empty())
        ConsolePrintf("%s\n", unreadable.message.c_str());
    // The same sentence goes to both places, with the stage name in front on the console and
    // without it for the player.
    return FailStage("PlayerInitEngineNoGraphics: " + unreadable.PlayerText(), unreadable.PlayerText());
}

// The null test here is what makes each service entry and module hook optional; entries called
// directly instead of through Call need their own test.
inline void Call(void (*work)())
{
    if (work != nullptr)
        work();
}

// The template argument gives each module its own function without parameters, whose address can
// be registered. The hook is looked up when the callback runs, so hooks installed after
// registration still count, as long as they are there before the create callbacks run.
template <int Module>
void CreateModule()
{
    Call(s_ModuleHooks[Module].create);
}

// Looks the hook up at shutdown, so it uses whatever is installed then, even if it changed after
// the create callback ran.
template <int Module>
void DestroyModule()
{
    Call(s_ModuleHooks[Module].destroy);
}

// Fills the unused list, so that a module adds one entry to each of the three lists.
void ModuleDoesNothing() {}

template <int Module>
void RegisterModule()
{
    ModuleCallbacks& block = GetGlobalCallbacks();
    block.unused.Register(&ModuleDoesNothing);
    block.create.Register(&CreateModule<Module>);
    block.destroy.Register(&DestroyModule<Module>);
}

// Deletes every object for which select answers true, without messages.
template <class Select>
void DeleteObjectsWhere(Select select)
{
    // The list is complete before the first deletion, so deleting does not disturb the search. The
    // pointers are not looked up again, so deleting one object must not free another in the list.
    // UnloadAllObjects calls this with the instance id map locked, as DeleteUnlocked takes no lock
    // by its name.
    dynamic_array<Object*> objects(kMemBaseObject);
    FindObjectsOfClass(kClassID_Object, objects, false);
    for (Object* object : objects)
        if (select(object))
            Object::DeleteUnlocked(object);
}

// Destroys, with the engine's rules and messages, every object for which select answers true. A
// game object takes its components and children with it, so every id is looked up again. Game
// objects go first: a component of a game object made at run time may have the lower id, and a
// transform destroyed on its own is refused.
template <class Select>
void DestroyObjectsWhere(Select select)
{
    // Ids are collected instead of pointers because one destroy can remove several of the listed
    // objects; FindLoadedObject then gives null for those already gone.
    dynamic_array<InstanceID> ids(kMemBaseObject);
    FindObjectIDsOfClass(kClassID_Object, ids, true);
    // The first pass takes game objects, the second everything else. With a component of id 4 on a
    // game object of id 9, pass one skips 4 and destroys 9 together with 4; pass two finds nothing
    // under 4.
    for (const bool gameObjects : {true, false})
        for (InstanceID id : ids)
            if (Object* object = FindLoadedObject(id))
                if ((object->GetClassID() == kClassID_GameObject) == gameObjects && select(object))
                    DestroyObjectImmediateChecked(object, 0);
}

// UnloadAllObjects runs its passes in pairs: objects with this bit set are left out of the first
// pass and taken by the second.
bool HasHideFlag4(const Object* object) { return (object->GetHideFlags() & 4) != 0; }

// Tests derivation, not equality, so a manager of any subclass counts.
bool IsManager(const Object* object) { return IsDerivedFromClassID(object->GetClassID(), kClassID_GameManager); }

// Goes from scene objects to other objects to managers, so the managers still exist while scene
// objects receive their destroy messages. Only the first two passes send messages; what follows
// deletes directly.
void UnloadAllObjects()
{
    EngineEventHooks::Instance().beforeCleanupEngine.Invoke();

    // Scene objects first, with the engine's destroy messages.
    DestroyObjectsWhere([](Object* o) { return !o->IsPersistent() && !HasHideFlag4(o); });
    // Takes the objects the pass before left out because of their hide flag.
    DestroyObjectsWhere([](Object* o) { return !o->IsPersistent(); });

    // Taken only after the passes with messages, and held until every object and the caching
    // manager are gone.
    LockInstanceIDToObjectMap();
    if (TextRendering::ITextRendering* text = TextRenderingInterface())
        text->DropFontCaches();
    Call(s_Services.clearRenderTexturePool);
    DeleteObjectsWhere([](Object* o) { return !IsManager(o) && !HasHideFlag4(o); });
    // Without the flag test this takes the rest of the non-managers, so that only managers remain
    // for the slot loop.
    DeleteObjectsWhere([](Object* o) { return !IsManager(o); });
    // Slot 0 (the player settings) goes with the remaining objects below.
    for (int slot = kGameManagerSlotCount - 1; slot >= 1; --slot)
    {
        // Slots are emptied from the highest down to 1, so a manager in a lower slot outlives
        // those above it.
        Object* manager = GetGameManagerAt(slot);
        if (manager == nullptr)
            continue;
        // The id is read from the manager, so this has to come before the delete.
        if (PersistentManagerBridge* persistent = GetPersistentManagerBridge())
            persistent->ForgetInstanceID(manager->GetInstanceID(), kForgetWithStreamEntry);
        // Emptied before the delete, so the slot never points to a freed manager.
        SetGameManagerAt(slot, nullptr);
        Object::DeleteUnlocked(manager);
    }
    // Takes what no slot from 1 up held: the player settings, and managers that were loaded but
    // never given a slot.
    DeleteObjectsWhere([](Object*) { return true; });
    // The loop above stopped at slot 1, so this slot still has to be emptied.
    SetGameManagerAt(kPlayerSettingsSlot, nullptr);
    // Its cache's index thread stops with it.
    DestroyCachingManager();
    UnlockInstanceIDToObjectMap();
}
} // namespace

// Hands out the table itself, so other areas install their work by writing to its entries. Entries
// that InitializeEngine uses must be set before it runs.
EngineServices& GetEngineServices() { return s_Services; }
bool IsEngineGraphicsInitialized() { return s_EngineGraphicsInitialized; }

// Replaces both hooks of the module at once; a module number outside the enum is ignored.
void SetEngineModuleHooks(EngineModule module, EngineModuleHooks hooks)
{
    if (module >= 0 && module < kEngineModuleCount)
        s_ModuleHooks[module] = hooks;
}

// Returns a copy, so changing the result installs nothing. A number outside the enum gives two
// null hooks.
EngineModuleHooks GetEngineModuleHooks(EngineModule module)
{
    return module >= 0 && module < kEngineModuleCount ? s_ModuleHooks[module] : EngineModuleHooks{};
}

// InitializeEngine hands this function to SetModuleRegistrationList instead of calling it.
void RegisterAllModules()
{
    RegisterModule<kModuleAnimation>();
    RegisterModule<kModuleAudio>();
    RegisterModule<kModulePhysics>();
    RegisterModule<kModulePhysics2D>();
    RegisterModule<kModuleTextRendering>();
    RegisterModule<kModuleIMGUI>();
}

void RegisterDefaultResourcePaths(const std::string& bundlePath)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Without a persistent manager nothing is registered and nothing is reported, so the manager
    // has to be created first.
    if (persistent == nullptr)
        return;
    // This target is joined to the bundle path; the second one below stays relative.
    persistent->SetPathRemap("library/olvex default resources", JoinPath(bundlePath, "Data/olvex default resources"));
    std::string extra = "resources/olvex_builtin_extra";
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(extra.begin(), extra.end(), extra.begin(), [](unsigned char c) { return std::tolower(c); });
    persistent->SetPathRemap(extra, "Resources/olvex_builtin_extra");
}

int64_t PlayerStartupDataCheckNanoseconds()
{
    return s_DataCheckNs;
}

const std::string& PlayerStartupFailureText()
{
    return s_StartupFailure;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
    const std::string mainData = JoinPath(dataFolder, "mainData");
    // Tested before anything is created, so this failure leaves nothing to take down.
    if (!PathIsExistingFile(mainData))
        return FailStage("No mainData file was found, quitting player!");
    // Has to come before the resource paths, which are dropped silently without the manager, and
    // before the data file list, which is stored on it.
    CreatePersistentManager();
    // From here on files such as "mainData" are named without their folder.
    FileSystemRegistry::SetCurrentDirectory(dataFolder);
    RegisterDefaultResourcePaths(bundlePath);
    if (!InitializeEngine())
        return FailStage("PlayerInitEngineNoGraphics: InitializeEngine failed");
    {
        // The braces end the timer's scope before the preload starts.
        DataCheckTime time;
        // Without its list a build cannot tell a damaged file from a sound one: it is a damaged build.
        std::string problem;
        if (const UnreadableDataFile unreadable = UseDataFileList(dataFolder, &problem))
        {
            ConsolePrintf("The build's list of its data files '%s' is refused: %s.\n", kDataFileManifestName,
                          problem.c_str());
            return FailUnreadable(unreadable);
        }
        // A damaged "mainData" is named as such, not as the manager it could not give.
        if (const UnreadableDataFile unreadable = GetPersistentManager().FindUnreadableFile({"mainData"}, {}, false))
            return FailUnreadable(unreadable);
    }
    // Empty text means success here, as it does in the other calls that return a problem.
    const std::string problem = PreloadGlobalGameManagers("mainData");
    if (!problem.empty())
        return FailStage("PlayerInitEngineNoGraphics settings: " + problem);
    Call(s_Services.screenSettingsLoaded);
    // The build settings name the scenes: every file the build reads is checked before anything is
    // shown, so a damaged one stops the player with its name instead of leaving a screen empty.
    {
        // This check can only run now, because the list of scenes comes from the settings that
        // were just preloaded.
        DataCheckTime time;
        if (const UnreadableDataFile unreadable = FindUnreadableBuildFile())
            return FailUnreadable(unreadable);
    }
    EngineEventHooks::Instance().didInitializeEngineNoGraphics.Invoke();
    return true;
}

bool InitializeEngine()
{
    // Comes first, so that the calling thread counts as the main thread in everything that
    // follows.
    SetMainThreadId();
    StartBatchDeleteThread();
    // The classes are published in these four steps before their callbacks are registered and the
    // derivation table is built, so that both see the full set.
    PublishSettingsClasses();
    PublishLoadingClasses();
    PublishResourceManagerClass();
    Call(s_Services.publishClasses);
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    CreateAsyncReadManager();
    // Handlers register from the class initialize callbacks, so the registry comes first.
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    InstallEngineFrameServices();
    InstallBuildSceneListOfSettings();
    InitializeGameManagerClassIDs();
    Call(s_Services.createRenderTexturePool);
    // The list must be in place before the create callbacks run on the next line, or there would
    // be no modules to create.
    SetModuleRegistrationList(&RegisterAllModules);
    RunModuleCreateCallbacks(GetGlobalCallbacks());
    Call(s_Services.createScreenManager);
    return true;
}

bool InitializeEngineGraphics()
{
    // A repeated call succeeds without running the callbacks or building the table again.
    if (s_EngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersionText);
    // A scheduler that already exists is kept; ShutdownEngine destroys it whoever made it.
    if (!HasJobScheduler())
        CreateJobScheduler();
    // The classes' graphics-stage work; handlers it registers go into the table built next.
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
    InitializeBuiltinResources();
    Call(s_Services.prepareGraphicsResources);
    // Set before the event, so listeners that ask IsEngineGraphicsInitialized get true.
    s_EngineGraphicsInitialized = true;
    EngineEventHooks::Instance().didInitializeEngineGraphics.Invoke();
    return true;
}

std::string CheckGraphicsApiRequirements(const GraphicsRequirementsInput& device)
{
    // Packs the version into one number for comparing: 3.1 becomes 31 and 4.6 becomes 46. This
    // orders versions correctly while the minor number has one digit.
    const int value = device.majorVersion * 10 + device.minorVersion;
    const char* name = device.rendererName.c_str();
    switch (device.renderer)
    {
    case kGraphicsRendererOpenGLES:
        if (device.esLevel == 3 || device.esLevel == 4)
        {
            // Passes from 31 up, so ES 3.1 is accepted and ES 3.0 (30) gets the message.
            if (value > 30)
                return std::string();
            return FormatToString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                  "OpenGL %i.%i",
                                  name, device.majorVersion, device.minorVersion);
        }
        if (device.esLevel == 1)
        {
            // Passes from 20 up, which is ES 2.0.
            if (value > 19)
                return std::string();
            return FormatToString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                  "OpenGL %i.%i",
                                  name, device.majorVersion, device.minorVersion);
        }
        if (device.esLevel == 2)
        {
            // Passes from 30 up, which is ES 3.0.
            if (value > 29)
                return std::string();
            // Version 0.0 would make a meaningless "only supports" sentence, so it has a message
            // of its own.
            if (value == 0)
                return FormatToString("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            return FormatToString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                  "OpenGL %i.%i",
                                  name, device.majorVersion, device.minorVersion);
        }
        // An ES level outside 1 to 4 sets no requirement.
        return std::string();
    case kGraphicsRendererOpenGLCore:
        // 3.2 gives 32 and passes; 3.1 gives 31 and fails.
        if (value >= 32)
            return std::string();
        return FormatToString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                              name, device.majorVersion, device.minorVersion);
    default:
        return std::string();
    }
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
        return FailStage("PlayerInitEngineGraphics: InitializeEngineGraphics failed");
    // Without this service the device is accepted unchecked. The check runs before the global
    // managers load, so an unsupported device stops the stage early.
    if (s_Services.checkGraphicsRequirements != nullptr)
    {
        const std::string problem = s_Services.checkGraphicsRequirements();
        if (!problem.empty())
            return FailStage("PlayerInitEngineGraphics: GPU not supported; " + problem);
    }
    Call(s_Services.startHardwareReport);
    const std::string problem = LoadGlobalGameManagers("mainData", kAllGlobalManagersMask);
    if (!problem.empty())
        return FailStage("PlayerInitEngineGraphics: " + problem);
    Call(s_Services.warmUpPreloadedShaders);
    Call(s_Services.initShaderTime);
    return true;
}

LoadSceneOperation* LoadFirstScene(bool async)
{
    SceneManager& scenes = GetSceneManager();
    // The scene state is reset before the load is started, so nothing of an earlier bundle scene
    // is left when scene 0 comes in.
    scenes.loadedLevelIndex = 0;
    scenes.loadedBundleScene = false;
    scenes.loadedBundleSceneName.clear();
    scenes.currentBundleScene.clear();
    if (TimeManager* time = TimeManagerInstance())
        time->ResetTime(true);
    // Scene 0 lives in "mainData". Without a persistent manager there is no file to read it from.
    if (GetPersistentManagerPtr() == nullptr)
        return nullptr;
    // Only this path returns an operation; the synchronous one below always returns null, so null
    // alone does not mean failure.
    if (async)
        return scenes.LoadSceneAsync("mainData", "sharedassets0.assets", 0, kSceneLoadFirstScene, false, nullptr);
    scenes.LoadScene("mainData", "sharedassets0.assets", 0, kSceneLoadFirstScene);
    return nullptr;
}

void PlayerStartFirstScene()
{
    // Every slot whose class has one loaded object takes it; the others are created from code.
    // Multiple managers of one class are an error, and the slot is left without one.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        // A negative id marks a slot that has no class.
        const int classID = GetGameManagerTable().classIDs[slot];
        if (classID < 0)
            continue;
        dynamic_array<Object*> loaded(kMemBaseObject);
        FindObjectsOfClass(classID, loaded, true);
        // With two objects of one class neither is chosen: the loop moves on without touching the
        // slot.
        if (loaded.size() > 1)
        {
            OLVEX_ERROR("Multiple managers are loaded of type: %s", GetClassNameOfID(classID));
            continue;
        }
        Object* manager = loaded.size() == 1 ? loaded[0] : nullptr;
        // Only slots up to kLastGlobalManagerSlot get a manager made from code; a higher slot
        // without a loaded object stays as it was.
        if (manager == nullptr && slot <= kLastGlobalManagerSlot)
        {
            manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (manager != nullptr)
            {
                // A created manager has no file data, so the defaults stand in for it before the
                // awake call reads them.
                manager->ResetToDefaults();
                manager->AwakeAfterLoad(0);
            }
        }
        if (manager != nullptr)
            SetGameManagerAt(slot, manager);
    }
    // The methods called with true run before the first scene loads, those called with false after
    // it. This needs the slots filled by the loop above.
    if (RuntimeInitializeOnLoadManager* methods = RuntimeInitializeOnLoadManagerInstance())
        methods->ExecuteInitializeOnLoad(true);
    LoadFirstScene();
    // Asked for again instead of keeping the pointer across the scene load.
    if (RuntimeInitializeOnLoadManager* methods = RuntimeInitializeOnLoadManagerInstance())
        methods->ExecuteInitializeOnLoad(false);
}

bool StopPlayer(bool forceQuit)
{
    // Paused before the scripts are asked, and set running again if they cancel.
    SetPlayerPause(kPlayerPaused);
    // Without player settings the scripts are not asked and the quit cannot be cancelled; the
    // shutdown below still runs.
    if (GetGameManagerIfExists(kPlayerSettingsSlot) != nullptr)
    {
        if (s_Services.setQuitRequested != nullptr)
            s_Services.setQuitRequested(true);
        // The request is set before the broadcast, so a handler can withdraw it and the query
        // afterwards shows that. Without a query the request counts as standing. With forceQuit
        // the handlers still run, but their answer is ignored.
        MessageData none;
        BroadcastToActiveGameObjects(kOnApplicationQuit, none);
        const bool stillRequested = s_Services.quitRequested == nullptr || s_Services.quitRequested();
        if (!forceQuit && !stillRequested)
        {
            SetPlayerPause(kPlayerRunning);
            return false;
        }
        if (IAudio* audio = AudioInterface())
            audio->StopAll();
        // The cast relies on these slots holding objects derived from GameManager; an empty slot
        // is skipped.
        for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
            if (Object* manager = GetGameManagerIfExists(slot))
                static_cast<GameManager*>(manager)->NetworkOnApplicationQuit();
        Call(s_Services.resetCursor);
        StopPreloadManager();
    }
    EngineEventHooks::Instance().beforePlayerStop.Invoke();
    // Outside the block above, so it also runs when there were no player settings.
    ReleasePreloadManager();
    Call(s_Services.savePreferences);
    ShutdownEngine();
    Call(s_Services.shutdownScriptingRuntime);
    Call(s_Services.releaseShellInput);
    // Kept until now because ShutdownEngine still uses the persistent manager's bridge to forget
    // the managers' ids.
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    Call(s_Services.abortHardwareReport);
    return true;
}

void ShutdownEngine()
{
    // The device has to finish its work before the objects it may be using are deleted.
    Call(s_Services.waitForGraphicsDevice);
    // Objects go before the class cleanup, which frees data the classes share, such as the key
    // names of InputManager.
    UnloadAllObjects();
    RunClassCleanupCallbacks();
    // Modules that were never created are not destroyed either.
    if (GetGlobalCallbacks().registered)
        RunModuleDestroyCallbacks(GetGlobalCallbacks());
    // UnloadAllObjects has emptied the pool by now; here the pool itself goes.
    Call(s_Services.destroyRenderTexturePool);
    if (s_EngineGraphicsInitialized)
    {
        CleanupBuiltinResources();
        Call(s_Services.releaseGraphicsResources);
        s_EngineGraphicsInitialized = false;
    }
    // Stopped only after the objects are gone, so the thread is there while they are deleted.
    StopBatchDeleteThread();
    StopScreenshotWriter();
    if (HasJobScheduler())
        DestroyJobScheduler();
    FreeCursorRecord();
    Call(s_Services.destroyScreenManager);
    // Last, so the steps above can still log.
    CleanupLogging();
}
