#pragma once
// ScriptMapper (class 94): the global manager that finds shaders by name. It stores a map from
// shader to name ("mainData"), rebuilds a name index after every read, and accepts the old
// names of built-in shaders through LegacyShaderAlias.
//
// Threads: main thread; no lock.
// Failures: an unknown name (and alias) answers null; entries whose shader is gone are skipped.
//
// Serialized form: unless option 0x2000000 is set and m_PreloadShaders is false, "m_Shaders"
// ("NameToObjectMap" holding "m_ObjectToName", a "map" of pairs {PPtr<Shader> first, string
// second} in ascending instance id); then "m_PreloadShaders" (bool, no alignment).

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <map>
#include <string>
#include <vector>

struct ShaderNamePair
{
    PPtr<Shader> first;
    std::string second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class ShaderNamePairArray : public std::vector<ShaderNamePair>
{
};
template <>
struct TransferArrayTraits<ShaderNamePairArray> : std::true_type
{
    using Element = ShaderNamePair;
    static constexpr const char* kTypeName = "map";
};

class NameToObjectMap
{
public:
    static const char* GetTypeString() { return "NameToObjectMap"; }

    // Keeps the first name of a shader added twice.
    void Add(const PPtr<Shader>& shader, const std::string& name);
    void Clear();
    Shader* Find(const std::string& name) const;
    void RebuildNameIndex();
    size_t Size() const { return m_ObjectToName.size(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Walks that neither read nor write (type trees, reference remapping) see the entries and
        // give them back, remapped.
        ShaderNamePairArray stored;
        if (!transfer.IsReading())
            for (const auto& [id, name] : m_ObjectToName)
                stored.push_back(ShaderNamePair{PPtr<Shader>(id), name});
        transfer.Transfer(stored, "m_ObjectToName");
        if (!transfer.IsWriting())
        {
            m_ObjectToName.clear();
            for (const ShaderNamePair& pair : stored)
                m_ObjectToName.emplace(pair.first.GetInstanceID(), pair.second);
            RebuildNameIndex();
        }
    }

private:
    std::map<InstanceID, std::string> m_ObjectToName;
    std::multimap<std::string, InstanceID> m_NameIndex;
};

class ScriptMapper : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_ScriptMapper;
    static constexpr uint32_t kSkipUnpreloadedShaders = 0x2000000;

    ScriptMapper(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ScriptMapper"; }
    OLVEX_DECLARE_SERIALIZE

    Shader* FindShader(const std::string& name) const;
    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        if ((transfer.GetFlags() & kSkipUnpreloadedShaders) == 0 || m_PreloadShaders)
            transfer.Transfer(m_Shaders, "m_Shaders");
        else if (transfer.IsReading())
            m_Shaders.Clear();
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    }

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders = true;
};

// The manager in its slot; null when none is loaded.
ScriptMapper* ScriptMapperInstance();
