/*
 * Keeps the game object's MeshRenderer on the filter's mesh, passing instance ids rather than
 * pointers. Waking and the component-added message both end in AssignMeshToRenderer, which
 * compares before it pushes. SetSharedMesh stores the reference and pushes without comparing;
 * SetMesh and GetInstantiatedMesh go through it.
 */
#include "Runtime/Rendering/Meshes/MeshFilter.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingRead.h"

OLVEX_IMPLEMENT_SERIALIZE(MeshFilter)

namespace
{
MeshRenderer* RendererOf(const MeshFilter& filter)
{
    GameObject* go = filter.GetGameObjectPtr();
    // Only a MeshRenderer itself: other renderers draw other things.
    return go != nullptr ? static_cast<MeshRenderer*>(go->FindComponentExact(kClassID_MeshRenderer)) : nullptr;
}

// Covers a renderer added after the filter woke: at wake time there was none to push to. The added
// component is not inspected, since the comparison in AssignMeshToRenderer makes unrelated
// additions harmless.
void HandleDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void InitializeMeshFilterClass()
{
    RegisterMessageHandler(kClassID_MeshFilter, kOnDidAddComponent, &HandleDidAddComponent, kClassID_Component);
    // Passes the held mesh's id to the collector, so a mesh referenced by nothing but a filter is
    // still marked.
    SetMarkDependenciesFunction(kClassID_MeshFilter, [](Object& object, UnusedAssetCollector& collector) {
        MarkInstanceID(static_cast<MeshFilter&>(object).GetSharedMeshID(), collector);
    });
}
} // namespace

MeshFilter::MeshFilter(int memoryLabel, ObjectCreationMode mode) : Component(memoryLabel, mode) {}

void MeshFilter::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = RendererOf(*this);
    if (renderer != nullptr && renderer->GetMeshReference() != m_Mesh.GetInstanceID())
        renderer->SetMeshReference(m_Mesh.GetInstanceID());
}

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    if (MeshRenderer* renderer = RendererOf(*this))
        renderer->SetMeshReference(mesh);
}

void MeshFilter::SetMesh(Mesh* mesh) { SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::InstantiateForOwner(m_Mesh, *this);
    const InstanceID id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    // A different id means the filter now owns a copy, and the renderer must follow it. With an
    // unchanged id nothing is stored or pushed.
    if (id != m_Mesh.GetInstanceID())
        SetSharedMesh(id);
    return mesh;
}

void PublishMeshFilterClass()
{
    PublishClassCallbacks(kClassID_MeshFilter, &ProduceObject<MeshFilter>, sizeof(MeshFilter), nullptr,
                          &InitializeMeshFilterClass, nullptr);
}
