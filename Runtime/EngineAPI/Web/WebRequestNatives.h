#pragma once
// What natives of other areas need of the managed WWW (kept apart from WebRequests.h, whose
// users see the managed WWW under the same name as the engine's request).

#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Persistence/WebStreams/WWW.h"

// The engine request of a managed WWW: a null receiver raises NullReferenceException, a disposed
// one the same with kWWWDisposedMessage.
::WWW* WWWRequestOrThrow(OlvexEngine::WWW* self);
