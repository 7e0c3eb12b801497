#pragma once
// MeshFilter (class 33): the component that says which mesh its game object shows. It holds one
// mesh reference and keeps the MeshRenderer of the same game object on that reference: pushed
// when the filter wakes, when any component is added to the game object ("OnDidAddComponent"),
// and whenever the filter's mesh is set. The first two paths leave a renderer that already agrees
// alone, so no bounds work is triggered without need.
//
// The managed "mesh" property hands scripts the filter's private copy of its mesh
// (GetInstantiatedMesh): made on the first read, returned unchanged afterwards.
//
// Threads: main thread (loading threads only run the serializers).
// Failures: none are reported; a filter without a game object or renderer pushes nothing.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

class MeshFilter : public Component
{
public:
    static constexpr int kClassID = kClassID_MeshFilter;

    MeshFilter(int memoryLabel, ObjectCreationMode mode);

    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int awakeMode) override;
    static const char* GetTypeString() { return "MeshFilter"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Stores the reference and always refreshes the renderer.
    void SetSharedMesh(InstanceID mesh);
    void SetMesh(Mesh* mesh);
    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh; }
    // The filter's own copy of its mesh ("<name> Instance"), which becomes the filter's mesh.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the game object's MeshRenderer when that one holds another reference.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

// Class hooks: registration of class 33 and its "OnDidAddComponent" handler.
void PublishMeshFilterClass();

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}
