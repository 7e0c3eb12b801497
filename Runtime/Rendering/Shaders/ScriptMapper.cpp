/*
 * Resolves a shader name to a loaded shader, first as given and then through its legacy alias. The
 * stored map runs from instance id to name, and lookups use a second index from name to ids that
 * is rebuilt whenever the stored map changes. The manager itself comes from a fixed slot and is
 * checked by class id before the cast.
 */
#include "Runtime/Rendering/Shaders/ScriptMapper.h"

#include "Runtime/Serialize/ConvertingRead.h"

namespace
{
// Shaders whose hide flags hold all of these do not replace an earlier shader of the same name.
constexpr int kHiddenShaderFlags = 61;
constexpr int kScriptMapperSlotIndex = 4;
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(ScriptMapper)

void NameToObjectMap::Add(const PPtr<Shader>& shader, const std::string& name)
{
    m_ObjectToName.emplace(shader.GetInstanceID(), name);
    RebuildNameIndex();
}

void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameIndex.clear();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameIndex.clear();
    for (const auto& [id, name] : m_ObjectToName)
        m_NameIndex.emplace(name, id);
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* answer = nullptr;
    const auto range = m_NameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = PPtr<Shader>(it->second);
        if (shader == nullptr)
            continue;
        // Equal names sit in ascending id order, and a later match wins unless it holds all the
        // hidden flags. Flags of 60 lack one bit of 61, so that shader still replaces the answer.
        if (answer == nullptr || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            answer = shader;
    }
    return answer;
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    const char* alias = LegacyShaderAlias(name);
    return alias != nullptr ? m_Shaders.Find(alias) : nullptr;
}

ScriptMapper* ScriptMapperInstance()
{
    Object* manager = GetGameManagerAt(kScriptMapperSlotIndex);
    if (manager == nullptr || manager->ClassIDOfInstance() != kClassID_ScriptMapper)
        return nullptr;
    return static_cast<ScriptMapper*>(manager);
}
