#pragma once
// One engine start for the managed mesh and renderer tests of this program: the rendering
// classes, and the natives of meshes, filters, renderers and materials as the client registers
// them.

#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

inline void PublishMeshManagedArea()
{
    PublishRenderingClasses();
    AddInternalCallRegistration(&RegisterMeshInternalCalls);
    AddInternalCallRegistration(&RegisterMaterialInternalCalls);
}

inline void EnsureMeshManagedEngine()
{
    static const bool s_Started = (StartManagedEngineForTests(&PublishMeshManagedArea, nullptr), true);
    (void)s_Started;
}
