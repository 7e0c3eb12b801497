#include "Classes/Olvex/EngineAreaClasses.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptingManagers.h"

void PublishEngineAreaClasses()
{
    PublishScriptingClasses();
    PublishRenderingClasses();
    PublishAudioClasses();
    PublishPhysicsClasses();
    PublishPeerNetworkingClasses();
}
