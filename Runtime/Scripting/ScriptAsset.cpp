/*
 * Turns the stored assembly, namespace and class names into a runtime class and holds one
 * ScriptClassCache reference for it. ResolveClass does the name lookup and hands the class to
 * RebuildCache, which swaps the held reference; the class and kind getters only read that cache.
 * Init must set the names before a resolve, which is why CreateForClass runs Init first and wakes
 * the asset afterwards.
 */
#include "Runtime/Scripting/ScriptAsset.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingManagers.h"

#include <cstring>

ScriptAsset::~ScriptAsset()
{
    ScriptClassCache::Release(m_Cache);
}

void ScriptAsset::ReleaseOnMainThread()
{
    ScriptClassCache::Release(m_Cache);
    // Cleared so that the destructor does not give the same reference back a second time.
    m_Cache = nullptr;
}

void ScriptAsset::AwakeAfterLoad(int awakeMode)
{
    TextAsset::AwakeAfterLoad(awakeMode);
    // Mode 4, as CreateForClass passes, has this bit clear and resolves; mode 2 or 3 skips the
    // lookup.
    if ((awakeMode & 2) == 0)
        ResolveClass();
}

void ScriptAsset::ResolveClass()
{
    RebuildCache(ScriptApi::ClassByAssemblyName(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void ScriptAsset::RebuildCache(::ScriptClass klass)
{
    ScriptClassCache* previous = m_Cache;
    // The member is cleared first, so it never points at a record whose reference is already given
    // back while Build runs.
    m_Cache = nullptr;
    ScriptClassCache::Release(previous);
    m_Cache = ScriptClassCache::Build(klass, 0, this);
}

ScriptClass ScriptAsset::ScriptClass() const
{
    return m_Cache != nullptr ? m_Cache->Class() : nullptr;
}

int ScriptAsset::ScriptKind() const
{
    return m_Cache != nullptr ? m_Cache->Kind() : -1;
}

std::string ScriptAsset::FullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void ScriptAsset::Init(const std::string& text, const std::string& className, const std::string& namespaze,
                       const std::string& assemblyName, bool isEditorScript)
{
    SetScriptText(text, 0);
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128{};
    if (ScriptingManager* manager = ScriptingManagerInstancePtr())
        manager->AddScript(this);
}

ScriptAsset* ScriptAsset::CreateForClass(::ScriptClass klass)
{
    // Awake mode 4 resolves the class and builds the cache once the names are set.
    ScriptAsset* script = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    if (script == nullptr)
        return nullptr;
    const std::string image = klass != nullptr && klass->image != nullptr ? klass->image->name : std::string();
    // The runtime reports images by file name already; a bare name gets its ".dll".
    const bool hasExtension = image.size() > 4 && image.compare(image.size() - 4, 4, ".dll") == 0;
    // An image "Game" is stored as "Game.dll", while "Game.dll" stays unchanged.
    script->Init(std::string(), klass != nullptr ? klass->name : "", klass != nullptr ? klass->namespaze : "",
                 hasExtension ? image : image + ".dll", false);
    script->AwakeAfterLoad(4);
    return script;
}

void ScriptAsset::TranslateAssemblyIdentifier(const std::string& identifier)
{
    if (identifier == "Olvex Engine Special")
    {
        m_AssemblyName = "OlvexEngine.dll";
        m_Namespace = "OlvexEngine";
    }
    else if (identifier == "Olvex Editor Special")
    {
        m_AssemblyName = "OlvexEditor.dll";
        m_Namespace = "OlvexEditor";
    }
    else
    {
        // Identifier "Main" gives "Assembly - Main.dll"; unlike the two special cases, the
        // namespace keeps the value it was read with.
        m_AssemblyName = "Assembly - " + identifier + ".dll";
    }
}

OLVEX_IMPLEMENT_SERIALIZE(ScriptAsset)
