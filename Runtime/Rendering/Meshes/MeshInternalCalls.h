#pragma once
// The natives of the managed Mesh, MeshFilter and Renderer (Runtime/EngineAPI/Rendering/MeshApi.h),
// registered by name on the client's internal-call family list.
//
// Managed arrays arrive as the array object (null allowed: it removes the channel, as an empty
// array does); booleans as 32-bit integers. Threads: main thread. Failures: a null or destroyed
// `this` raises NullReferenceException; setters on a mesh that is not readable log
// "Not allowed to access ... on mesh '<name>'" and change nothing; a null material array raises
// NullReferenceException "material array is null".

void RegisterMeshInternalCalls();
