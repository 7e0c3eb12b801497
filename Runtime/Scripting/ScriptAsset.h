#pragma once
// ScriptAsset (class 115, base TextAsset): the asset that names a script class (assembly,
// namespace, class) with its execution order. When loaded it resolves the class through the
// runtime and holds one reference on the class's shared ScriptClassCache; behaviours take their
// class from it. The text of the TextAsset part is not stored for scripts.
//
// Threads: resolution runs on the loading thread (PrepareOnLoadingThread) and on the main thread
// (AwakeAfterLoad); everything else on the main thread.
// Failures: a class that does not exist gives a cache of kind -7; nothing else fails.
//
// Serialized form (class version 4, root "Base" typed "ScriptAsset"): "m_Name",
// "m_ExecutionOrder", "m_PropertiesHash" (Hash128), "m_ClassName", "m_Namespace",
// "m_AssemblyName", "m_IsEditorScript". Version 1 and older stored "m_AssemblyIdentifier", which a
// converting read translates into the assembly name (and the engine's namespace).

#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Startup/BuildSettings.h"

#include <string>
#include <type_traits>

class ScriptClassCache;

class ScriptAsset : public TextAsset
{
public:
    static constexpr int kClassID = kClassID_ScriptAsset;
    ScriptAsset(int memoryLabel, ObjectCreationMode mode) : TextAsset(memoryLabel, mode) {}
    ~ScriptAsset() override;

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ScriptAsset"; }
    OLVEX_DECLARE_SERIALIZE

    void ReleaseOnMainThread() override;
    // Resolves the class unless mode bit 2 is set.
    void AwakeAfterLoad(int awakeMode) override;
    void PrepareOnLoadingThread() override { ResolveClass(); }
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }
    const std::string& DeclaredName() const override { return m_ClassName; }
    const std::string& GetScriptClassName() const { return m_ClassName; }

    // Looks the class up by assembly, namespace and name, then rebuilds the cache with it.
    void ResolveClass();
    // Releases the held cache, then builds (or shares) the class's record.
    void RebuildCache(::ScriptClass klass);
    ::ScriptClass ScriptClass() const;
    // The cache's kind, -1 without one.
    int ScriptKind() const;
    ScriptClassCache* Cache() const { return m_Cache; }
    // "Namespace.Class", or the class name alone.
    std::string FullClassName() const;
    // Sets the text, the names and the flag, clears the hash and enters the scripting manager's set.
    void Init(const std::string& text, const std::string& className, const std::string& namespaze,
              const std::string& assemblyName, bool isEditorScript);
    // A script for a class that has none: named after the class, its image name + ".dll", resolved.
    static ScriptAsset* CreateForClass(::ScriptClass klass);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.SetVersion(4);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
        transfer.Transfer(m_ClassName, "m_ClassName", 16);
        transfer.Transfer(m_Namespace, "m_Namespace", 16);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                std::string identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (!identifier.empty())
                    TranslateAssemblyIdentifier(identifier);
            }
        }
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    }

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash{};
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;

private:
    void TranslateAssemblyIdentifier(const std::string& identifier);

    ScriptClassCache* m_Cache = nullptr;
};
