#include "Classes/Olvex/EngineAreaInternalCalls.h"

#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Notifications/RemoteNotifications.h"
#include "Classes/Olvex/System/ClientStores.h"
#include "Classes/Olvex/Display/DisplayInternalCalls.h"
#include "Classes/Olvex/Kits/GameCenter.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/Olvex/System/SystemInfoInternalCalls.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Cameras/CullingGroup.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Text/TextInternalCalls.h"

// X(registration function): one line per family, in registration order.
#define OLVEX_INTERNAL_CALL_FAMILIES(X)                                                                \
    X(RegisterObjectInternalCalls)    /* Runtime/EngineAPI: Object, Component, GameObject, behaviours */ \
    X(RegisterTransformInternalCalls) /* Runtime/EngineAPI: Transform */                               \
    X(RegisterPlayerPrefsInternalCalls) /* Classes/Olvex: preferences */                               \
    X(RegisterClientStoreInternalCalls) /* Classes/Olvex: saved passwords, settings */                  \
    X(RegisterTouchInternalCalls)     /* Classes/Input: touches, reachability */                       \
    X(RegisterApplicationInternalCalls) /* Runtime/EngineAPI: application, time, input, debug, random */ \
    X(RegisterMathInternalCalls)      /* Runtime/EngineAPI: value-type maths, layers, gizmos, ads */     \
    X(RegisterScriptSupportInternalCalls) /* Runtime/EngineAPI: coroutines, operations, scriptable objects */ \
    X(RegisterSystemInfoInternalCalls) /* Classes/Olvex: device facts */                            \
    X(RegisterKeyboardInternalCalls)  /* Classes/Keyboard: the on-screen keyboard */                  \
    X(RegisterNotificationInternalCalls) /* Classes/Notifications: remote and local notifications */    \
    X(RegisterPhysicsInternalCalls)   /* Runtime/Physics: Physics, colliders, rigid bodies */           \
    X(RegisterAudioInternalCalls)     /* Runtime/Audio: clips, sources, listener */                    \
    X(RegisterAnimationInternalCalls) /* Runtime/Animation: legacy animations and their states */      \
    X(RegisterMaterialInternalCalls)  /* Runtime/Rendering: shaders by name, materials */               \
    X(RegisterMeshInternalCalls)      /* Runtime/Rendering: meshes, filters, renderers */               \
    X(RegisterDisplayInternalCalls)   /* Classes/Olvex: displays */                                    \
    X(RegisterGameCenterInternalCalls) /* Classes/Olvex: the social platform over the GameKit stand-in */ \
    X(RegisterCameraInternalCalls)    /* Runtime/Rendering: cameras, screen, colour space */           \
    X(RegisterCullingGroupInternalCalls) /* Runtime/Rendering: culling groups */                        \
    X(RegisterTextureInternalCalls)   /* Runtime/Rendering: textures, render textures */                \
    X(RegisterWebRequestInternalCalls) /* Runtime/EngineAPI: WWW, forms, resources, text assets */ \
    X(RegisterTextInternalCalls)      /* Runtime/Text: fonts */                                        \
    X(RegisterLightInternalCalls)     /* Runtime/Lighting: lights */                                   \
    X(RegisterPeerNetworkingInternalCalls) /* Runtime/PeerNetworking: network instantiation */       \
    X(RegisterTextEditingInternalCalls) /* Runtime/EngineAPI: the copy buffer */                      \
    X(RegisterGUIStyleRecordInternalCalls) /* Runtime/EngineAPI: style, style-state and offset records */ \
    X(RegisterIMGUIInternalCalls)     /* Runtime/ImmediateGUI: events, measuring, drawing, GUI controls */

void AddEngineAreaInternalCalls()
{
#define OLVEX_ADD_FAMILY(registration) AddInternalCallRegistration(&registration);
    OLVEX_INTERNAL_CALL_FAMILIES(OLVEX_ADD_FAMILY)
#undef OLVEX_ADD_FAMILY
}
