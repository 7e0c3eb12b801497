#include "Runtime/Rendering/Cameras/IntermediateRenderers.h"

#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Services/Logging/Logging.h"

void IntermediateRendererList::Clear(size_t startIndex)
{
    if (startIndex > m_Entries.size())
    {
        OLVEX_ASSERT(startIndex <= m_Entries.size());
        return;
    }
    for (size_t i = startIndex; i < m_Entries.size(); ++i)
    {
        delete m_Entries[i].renderer;
        m_Entries[i].renderer = nullptr;
    }
    m_Entries.resize_uninitialized(startIndex);
    m_Bounds.resize_uninitialized(startIndex < m_Bounds.size() ? startIndex : m_Bounds.size());
}

RendererEntry& IntermediateRendererList::AppendEntry()
{
    RendererEntry entry = {};
    entry.occlusionIndex = -1;
    m_Entries.push_back(entry);
    return m_Entries.back();
}
