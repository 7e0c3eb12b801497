#include "Runtime/Serialize/FieldRenames.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstring>

namespace
{
int CompareRows(const FieldRenameTable::Row& a, const char* type, const char* current, const char* old)
{
    int c = std::strcmp(a.typeName, type);
    if (c == 0)
        c = std::strcmp(a.currentName, current);
    if (c == 0 && old != nullptr)
        c = std::strcmp(a.oldName, old);
    return c;
}

FieldRenameTable* s_RenameTable = nullptr;

void CreateRenameTableHook(void*)
{
    CreateFieldRenameTable();
    RegisterEngineFieldRenames();
}
void DestroyRenameTableHook(void*) { DestroyFieldRenameTable(); }
StartupShutdownHook s_RenameTableHook(&CreateRenameTableHook, &DestroyRenameTableHook, 0);
} // namespace

bool FieldRenameTable::Set::Contains(const char* name) const
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(first[i].oldName, name) == 0)
            return true;
    return false;
}

FieldRenameTable::FieldRenameTable(bool ownsNames, MemoryLabel label)
    : m_OwnsNames(ownsNames), m_Label(label), m_Rows(label)
{
}

FieldRenameTable::~FieldRenameTable()
{
    if (m_OwnsNames)
        for (Row& row : m_Rows)
            LabelFree(const_cast<char*>(row.oldName), m_Label);
}

void FieldRenameTable::Register(const char* typeName, const char* oldName, const char* currentName)
{
    size_t at = 0;
    while (at < m_Rows.size() && CompareRows(m_Rows[at], typeName, currentName, oldName) < 0)
        ++at;
    if (at < m_Rows.size() && CompareRows(m_Rows[at], typeName, currentName, oldName) == 0)
        return; // already present: nothing is copied, so nothing needs releasing
    const char* stored = oldName;
    if (m_OwnsNames)
    {
        const size_t length = std::strlen(oldName) + 1;
        char* copy = static_cast<char*>(OLVEX_MALLOC(m_Label, length));
        std::memcpy(copy, oldName, length);
        stored = copy;
    }
    m_Rows.push_back();
    std::memmove(static_cast<void*>(m_Rows.data() + at + 1), m_Rows.data() + at, (m_Rows.size() - at - 1) * sizeof(Row));
    m_Rows[at] = Row{typeName, currentName, stored};
}

FieldRenameTable::Set FieldRenameTable::Find(const char* typeName, const char* currentName) const
{
    Set set;
    for (size_t i = 0; i < m_Rows.size(); ++i)
    {
        if (CompareRows(m_Rows[i], typeName, currentName, nullptr) != 0)
            continue;
        if (set.count == 0)
            set.first = &m_Rows[i];
        ++set.count;
    }
    return set;
}

FieldRenameTable* GetFieldRenameTable()
{
    return s_RenameTable;
}

void CreateFieldRenameTable()
{
    if (s_RenameTable == nullptr)
        s_RenameTable = OLVEX_NEW(FieldRenameTable, kMemSerialization)(false, kMemSerialization);
}

void DestroyFieldRenameTable()
{
    if (s_RenameTable != nullptr)
    {
        s_RenameTable->~FieldRenameTable();
        LabelFree(s_RenameTable, kMemSerialization);
        s_RenameTable = nullptr;
    }
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName)
{
    CreateFieldRenameTable();
    s_RenameTable->Register(typeName, oldName, currentName);
}

FieldRenameTable::Set FindFieldRenames(const FieldRenameTable* table, const char* typeName, const char* currentName)
{
    return table != nullptr ? table->Find(typeName, currentName) : FieldRenameTable::Set();
}

void RegisterEngineFieldRenames()
{
    static const FieldRenameTable::Row kRows[] = {
        {"Camera", "orthographic", "is ortho graphic"},
        {"Light", "m_BounceIntensity", "m_IndirectIntensity"},
        {"RenderSettings", "m_AmbientLight", "m_Ambient"},
        {"RenderSettings", "m_AmbientIntensity", "m_AmbientSkyboxAmount"},
        {"MeshFilter", "m_Mesh", "m_LodMesh"},
        {"RectTransform", "m_AnchoredPosition", "m_Position"},
        {"PlayerSettings", "defaultScreenWidthWeb", "defaultWebScreenWidth"},
        {"PlayerSettings", "defaultScreenHeightWeb", "defaultWebScreenHeight"},
        {"PlayerSettings", "bundleIdentifier", "iPhoneBundleIdentifier"},
        {"PlayerSettings", "bundleVersion", "iPhoneBundleVersion"},
        {"PlayerSettings", "submitAnalytics", "enableHWStatistics"},
        {"PlayerSettings", "firstStreamedSceneWithResources", "firstStreamedLevelWithResources"},
        {"GUISkin", "m_CustomStyles", "customStyles"},
        {"ScriptBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier"},
        {"PhysicsManager", "m_BounceThreshold", "m_BounceTreshold"},
        {"Physics2DSettings", "m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks"},
        {"Animation", "m_AnimatePhysics", "m_PlayFixedFrameRate"},
        {"Animation", "m_AnimateOnlyIfVisible", "m_AnimateIfVisible"},
        {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
        {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
        {"StateConstant", "m_PathID", "m_ID"},
    };
    for (const FieldRenameTable::Row& row : kRows)
        RegisterFieldRename(row.typeName, row.oldName, row.currentName);
}
