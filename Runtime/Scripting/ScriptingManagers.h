#pragma once
// The scripting area's global managers.
//
// ScriptingManager (its one concrete class ScriptAssemblyManager, class 116, global slot 5) owns
// what the engine knows about managed code as a whole: the script assets of the player
// (m_Scripts), the assemblies it opens (m_AssemblyNames, with one image per name), the built-in
// managed classes and methods, and the table from native class id to managed class. It is made
// ready by AwakeAfterLoad after "mainData" was read.
// ScriptMapper (class 94) belongs to the shader subsystem (Runtime/Rendering/Shaders/ScriptMapper.h).
//
// Threads: loading, waking, rebuilding and shutdown run on the main thread; after start-up the
// tables are read from any thread without locks. The script-cache registry takes its own lock.
// Failures: a missing assembly leaves a null image; missing built-in members are reported and
// stay null; start-up goes on.
//
// Serialized form (class version 2, root "Base" typed "ScriptAssemblyManager"): "m_Scripts" (a
// "set" of PPtr<ScriptAsset>), then "m_AssemblyNames" (a "vector" of strings).

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"

#include <string>
#include <utility>
#include <vector>

class ScriptAsset;
class ScriptClassCache;

// The stored script set: references kept ordered by instance id, without duplicates.
class ScriptAssetSet : public std::vector<PPtr<ScriptAsset>>
{
public:
    // Sorts by instance id and drops duplicates (after a read).
    void Normalize();
    bool Insert(InstanceID id);
    void Erase(InstanceID id);
};
template <>
struct TransferArrayTraits<ScriptAssetSet> : std::true_type
{
    using Element = PPtr<ScriptAsset>;
    static constexpr const char* kTypeName = "set";
};

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(int memoryLabel, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Slot 26: the managed class of every native class id, from the class registry.
    virtual void RebuildClassIDToScriptingClass();
    // Slot 27.
    virtual int ReservedScriptingHook() { return 0; }

    // No bounds check: ids come from the class registry.
    ScriptClass ClassForClassID(int classID) const { return m_ClassIDToClass[static_cast<size_t>(classID)]; }
    // -1 for a class that no native class has under its own name.
    int ClassIDForClass(ScriptClass klass) const;
    int ClassIDTableSize() const { return static_cast<int>(m_ClassIDToClass.size()); }
    // Names one build of the tables: no two builds, of any manager, share it.
    uint32_t ClassIDTableStamp() const { return m_ClassIDTableStamp; }

    const BuiltinManagedTypes& Builtins() const { return m_Builtins; }
    BuiltinManagedTypes& Builtins() { return m_Builtins; }

    // Null for a null class.
    rt::Object* NewObjectOrNull(ScriptClass klass);

    // The script assets, kept by instance id; ids that no longer resolve drop out on lookup.
    void AddScript(ScriptAsset* script);
    ScriptAsset* FindScriptByClassName(const char* name);
    ScriptAsset* FindScriptByClass(ScriptClass klass);
    const ScriptAssetSet& Scripts() const { return m_Scripts; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Scripts, "m_Scripts");
        if (transfer.IsReading())
            m_Scripts.Normalize();
    }

protected:
    ScriptAssetSet m_Scripts;
    BuiltinManagedTypes m_Builtins;
    std::vector<ScriptClass> m_ClassIDToClass;
    std::vector<std::pair<ScriptClass, int>> m_ClassToClassID; // sorted by class address
    uint32_t m_ClassIDTableStamp = 0;
};

class ScriptAssemblyManager : public ScriptingManager
{
public:
    static constexpr int kClassID = kClassID_ScriptAssemblyManager;
    ScriptAssemblyManager(int memoryLabel, ObjectCreationMode mode) : ScriptingManager(memoryLabel, mode) {}
    ~ScriptAssemblyManager() override;

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ScriptAssemblyManager"; }
    // Opens the images, calls RegisterUECatcher, resolves the built-in types, rebuilds the class-id
    // table and installs the log stack-trace hook.
    void AwakeAfterLoad(int awakeMode) override;
    OLVEX_DECLARE_SERIALIZE

    // The body of ScriptApi::ClassByAssemblyName.
    ScriptClass FindClass(const char* assemblyName, const char* namespaze, const char* name) const;
    ScriptImage ImageAt(int position) const;
    int ImageCount() const { return static_cast<int>(m_Images.size()); }
    // Position, or -1.
    int AssemblyIndexOfImage(const rt::Image* image) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ScriptingManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }

    std::vector<std::string> m_AssemblyNames;

private:
    std::vector<ScriptImage> m_Images;
};

// The manager in global slot 5, or null.
ScriptAssemblyManager* ScriptAssemblyManagerInstancePtr();
inline ScriptAssemblyManager& ScriptAssemblyManagerInstance() { return *ScriptAssemblyManagerInstancePtr(); }
inline ScriptingManager* ScriptingManagerInstancePtr() { return ScriptAssemblyManagerInstancePtr(); }
inline ScriptingManager& ScriptingManagerInstance() { return *ScriptingManagerInstancePtr(); }
// The built-in managed types, or null before a scripting manager exists.
inline const BuiltinManagedTypes* ScriptingBuiltinsOrNull()
{
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    return manager != nullptr ? &manager->Builtins() : nullptr;
}

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishScriptingClasses();
