/*
 * Turns a class and file name into an object from the default resource file. A fixed list of rows
 * is registered into a table, each row gaining an instance id, and the table is sorted so that
 * lookups can bisect it. The process-wide table has two stages: a hook creates it empty, and
 * InitializeBuiltinResources fills it later. On the way down CleanupBuiltinResources must come
 * before DestroyBuiltinResources, because freeing the table does not destroy the objects loaded
 * through it.
 */
#include "Runtime/Persistence/BuiltinResources.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>
#include <cstring>

namespace
{
// Null until CreateBuiltinResources runs and again after DestroyBuiltinResources, so users of
// GetBuiltinResources have to expect null.
BuiltinResources* s_Table = nullptr;
// Set when the table has been filled and cleared by either teardown function. It keeps
// CleanupBuiltinResources from running on a table that was never filled, or twice on the same one.
bool s_Initialized = false;

// These two adapt the public functions to the hook's callback signature, which passes a pointer
// neither of them uses.
void CreateHook(void*) { CreateBuiltinResources(); }
void DestroyHook(void*) { DestroyBuiltinResources(); }
StartupShutdownHook s_TableHook(&CreateHook, &DestroyHook, 0);

// One line of the fixed list. Neither the name nor the identifier is unique by itself: "Arial.ttf"
// stands for a material, a font and a texture, and material 10100 is listed under two names.
struct Row
{
    int64_t localIdentifier;
    int classID;
    const char* name;
};

// Local identifiers in the default resource file; the names are matched exactly as written.
const Row kRows[] = {
    {17, kClassID_Shader, "Internal-ErrorShader.shader"},
    {62, kClassID_Shader, "Camera-DepthNormalTexture.shader"},
    {64, kClassID_Shader, "Internal-PrePassCollectShadows.shader"},
    {65, kClassID_Shader, "Internal-CombineDepthNormals.shader"},
    {66, kClassID_Shader, "Internal-BlitCopy.shader"},
    {68, kClassID_Shader, "Internal-Clear.shader"},
    {69, kClassID_Shader, "Internal-Colored.shader"},
    {70, kClassID_Shader, "Internal-SplashShadowCaster.shader"},
    {71, kClassID_Shader, "Internal-SplashShadowBlur.shader"},
    {72, kClassID_Shader, "Internal-SplashShadowReceiver.shader"},
    {73, kClassID_Shader, "Internal-SplashShadowReceiverSimple.shader"},
    {102, kClassID_Shader, "Internal-Flare.shader"},
    {105, kClassID_Shader, "Internal-Halo.shader"},
    {111, kClassID_Shader, "Internal-BlitScaleCopy.shader"},
    {9000, kClassID_Shader, "Internal-GUITextureClip.shader"},
    {9001, kClassID_Shader, "Internal-GUITextureClipText.shader"},
    {9002, kClassID_Shader, "Internal-GUITexture.shader"},
    {9003, kClassID_Shader, "Internal-GUITextureBlit.shader"},
    {10001, kClassID_Texture2D, "Soft.psd"},
    {10100, kClassID_Material, "Arial.ttf"},
    {10100, kClassID_Material, "Font.mat"}, // the same font material, by the name text code asks for
    {10101, kClassID_Shader, "Font.shader"},
    {10102, kClassID_Font, "Arial.ttf"},
    {10103, kClassID_Texture2D, "Arial.ttf"},
    {10200, kClassID_Mesh, "Sphere.fbx"},
    {10202, kClassID_Mesh, "Cube.fbx"},
    {10203, kClassID_Mesh, "Cylinder.fbx"},
    {10204, kClassID_Mesh, "Plane.fbx"},
    {10205, kClassID_Mesh, "Capsule.fbx"},
    {10206, kClassID_Mesh, "New-Cylinder.fbx"},
    {10207, kClassID_Mesh, "New-Sphere.fbx"},
    {10208, kClassID_Mesh, "New-Capsule.fbx"},
    {10209, kClassID_Mesh, "New-Plane.fbx"},
    {10210, kClassID_Mesh, "Quad.fbx"},
    {10211, kClassID_Mesh, "icosphere.fbx"},
    {10212, kClassID_Mesh, "icosahedron.fbx"},
    {10213, kClassID_Mesh, "pyramid.fbx"},
    {10401, kClassID_Texture2D, "EscToExit_back.png"},
    {10402, kClassID_Texture2D, "EscToExit_text.png"},
    {10411, kClassID_Texture2D, "WarningSign.psd"},
    {10753, kClassID_Shader, "Sprites-Default.shader"},
    {10754, kClassID_Material, "Sprites-Default.mat"},
    {10760, kClassID_Shader, "GIDebug-TextureUV.shader"},
    {10761, kClassID_Shader, "GIDebug-UV1sAsPositions.shader"},
    {10762, kClassID_Shader, "Unlit-Color.shader"},
    {11000, kClassID_ScriptBehaviour, "GameSkin/GameSkin.guiskin"},
    {11001, kClassID_Texture2D, "GameSkin/box.png"},
    {11002, kClassID_Texture2D, "GameSkin/button active.png"},
    {11003, kClassID_Texture2D, "GameSkin/button hover.png"},
    {11004, kClassID_Texture2D, "GameSkin/button on hover.png"},
    {11005, kClassID_Texture2D, "GameSkin/button on.png"},
    {11006, kClassID_Texture2D, "GameSkin/button.png"},
    {11007, kClassID_Texture2D, "GameSkin/horizontal scrollbar thumb.png"},
    {11008, kClassID_Texture2D, "GameSkin/horizontal scrollbar.png"},
    {11009, kClassID_Texture2D, "GameSkin/horizontalslider.png"},
    {11010, kClassID_Texture2D, "GameSkin/slider thumb active.png"},
    {11011, kClassID_Texture2D, "GameSkin/slider thumb.png"},
    {11012, kClassID_Texture2D, "GameSkin/slidert humb hover.png"},
    {11013, kClassID_Texture2D, "GameSkin/toggle active.png"},
    {11014, kClassID_Texture2D, "GameSkin/toggle hover.png"},
    {11015, kClassID_Texture2D, "GameSkin/toggle on hover.png"},
    {11016, kClassID_Texture2D, "GameSkin/toggle on.png"},
    {11017, kClassID_Texture2D, "GameSkin/toggle on active.png"},
    {11018, kClassID_Texture2D, "GameSkin/toggle.png"},
    {11019, kClassID_Texture2D, "GameSkin/vertical scrollbar thumb.png"},
    {11020, kClassID_Texture2D, "GameSkin/vertical scrollbar.png"},
    {11021, kClassID_Texture2D, "GameSkin/verticalslider.png"},
    {11022, kClassID_Texture2D, "GameSkin/window on.png"},
    {11023, kClassID_Texture2D, "GameSkin/window.png"},
    {11024, kClassID_Texture2D, "GameSkin/textfield.png"},
    {11025, kClassID_Texture2D, "GameSkin/textfield on.png"},
    {11026, kClassID_Texture2D, "GameSkin/textfield hover.png"},
    {11998, kClassID_ScriptAsset, "DeveloperConsole"},
    {11999, kClassID_ScriptAsset, "UserAuthorizationDialog"},
    {12001, kClassID_ScriptAsset, "GUISkin"},
};

// What the engine asks for before the graphics start-up has built the table.
const char* const kEarlyNames[] = {
    "Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
    "UI/UI-Default.shader", "UI/UI-DefaultFont.shader",   "Normal-Diffuse.shader",
};

// Orders by name in byte order, then by class. The sort in Initialize and the bisection in
// FindInstanceID both use it, so a change here keeps them in step. For "Arial.ttf" the names tie
// and the class decides which of the three entries comes first.
bool EntryLess(const BuiltinResources::Entry& entry, const char* name, int classID)
{
    const int order = std::strcmp(entry.name, name);
    return order != 0 ? order < 0 : entry.classID < classID;
}

bool IsEarlyName(const std::string& name)
{
    for (const char* early : kEarlyNames)
        if (name == early)
            return true;
    return false;
}
} // namespace

// Appends without sorting, so entries added after Initialize need another sort before
// FindInstanceID can rely on them. The name pointer is stored as it is and must outlive the table;
// string literals do.
void BuiltinResources::Register(int64_t localIdentifier, const char* name, int classID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    // The id is fixed here once. Without a persistent manager at this moment it is 0 for good, and
    // GetResource later reports the entry as not loadable.
    const InstanceID id =
        manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(m_ResourcePath, localIdentifier) : 0;
    m_Entries.push_back(Entry{name, classID, localIdentifier, id});
}

void BuiltinResources::Initialize()
{
    // Set before the loop, because Register builds each instance id from this path.
    m_ResourcePath = kDefaultResourcesPath;
    m_Ready = true;
    // Rows are added to whatever the table holds, so filling it again needs DestroyResources in
    // between to avoid duplicates.
    for (const Row& row : kRows)
        Register(row.localIdentifier, row.name, row.classID);
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return EntryLess(a, b.name, b.classID); });
}

InstanceID BuiltinResources::FindInstanceID(int classID, const std::string& name) const
{
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                  [classID](const Entry& entry, const std::string& wanted)
                                  { return EntryLess(entry, wanted.c_str(), classID); });
    // The bisection gives the first entry not less than the key, which may be a different name or
    // class, so both are compared again. Asking for a mesh called "Arial.ttf" ends here with 0.
    if (found == m_Entries.end() || found->classID != classID || name != found->name)
        return 0;
    return found->instanceID;
}

Object* BuiltinResources::GetResource(int classID, const std::string& name)
{
    // Before the table is filled, a name outside the early list is turned away without a log
    // entry. An early name goes on to the lookup, and a miss there is reported like any other.
    if (!m_Ready && !IsEarlyName(name))
        return nullptr;
    Object* object = PPtr<Object>(FindInstanceID(classID, name));
    // The table matches the requested class exactly; this second test looks at the loaded object
    // itself and also accepts a class derived from the requested one.
    if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID))
        return object;
    ReportLogEntry(("The resource " + name + " could not be loaded from the resource file!").c_str(), 0, __FILE__,
                   __LINE__, kLogModeError, 0, 0);
    return nullptr;
}

// Looks up only objects that are already loaded, so tearing down does not read anything from the
// file. Pointers obtained from GetResource are dangling afterwards. The table stays marked ready,
// so later requests are reported as failures until it is filled again.
void BuiltinResources::DestroyResources()
{
    for (const Entry& entry : m_Entries)
        if (Object* loaded = FindLoadedObject(entry.instanceID))
            DestroyObjectNow(loaded);
    m_Entries.clear();
}

BuiltinResources* GetBuiltinResources() { return s_Table; }

void CreateBuiltinResources()
{
    // Frees a table left from an earlier call, so calling this twice does not leak and always ends
    // with an empty, unfilled table.
    DestroyBuiltinResources();
    s_Table = OLVEX_NEW(BuiltinResources, kMemResource)();
}

void DestroyBuiltinResources()
{
    // Cleared even when there is no table, so the flag cannot outlive the table it describes.
    s_Initialized = false;
    if (s_Table == nullptr)
        return;
    OLVEX_DELETE(s_Table, kMemResource);
    s_Table = nullptr;
}

void InitializeBuiltinResources()
{
    if (s_Table == nullptr)
        return;
    s_Table->Initialize();
    s_Initialized = true;
}

// Empties the table but keeps it allocated, so InitializeBuiltinResources can fill it again
// without another CreateBuiltinResources.
void CleanupBuiltinResources()
{
    if (!s_Initialized || s_Table == nullptr)
        return;
    s_Table->DestroyResources();
    s_Initialized = false;
}

bool AreBuiltinResourcesInitialized() { return s_Initialized; }
