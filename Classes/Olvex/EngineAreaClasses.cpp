/*
 * Publishes the classes of the separately linked engine areas in one fixed sequence, scripting
 * first; AppShellInitNoGraphics installs it as the engine's publishClasses service, so an area
 * added here needs no change in start-up itself.
 */
#include "Classes/Olvex/EngineAreaClasses.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/ImmediateGUI/IMGUIModule.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Text/Font.h"

void PublishEngineAreaClasses()
{
    PublishScriptingClasses();
    PublishEngineApiClasses();
    PublishRenderingClasses();
    PublishTextClasses();
    PublishImmediateGUIClasses();
    PublishAudioClasses();
    PublishAnimationClasses();
    PublishPhysicsClasses();
    PublishLightingClasses();
    PublishProceduralClasses();
    PublishPeerNetworkingClasses();
}
