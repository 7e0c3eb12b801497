#pragma once
// BuiltinManagedTypes: the managed classes and methods engine code calls by identity, each looked
// up by name once when the scripting manager wakes. A member whose lookup failed stays null;
// required lookups report what is missing, optional ones are silent.
// Threads: filled on the main thread at start-up, read from any thread afterwards.

#include "Runtime/Scripting/ScriptApi.h"

#define OLVEX_ENGINE_ASSEMBLY "OlvexEngine.dll"
#define OLVEX_CORE_ASSEMBLY "mscorlib.dll"

// X(member, assembly, namespace, class name, required)
#define OLVEX_BUILTIN_CLASSES(X)                                                                       \
    X(scriptBehaviour, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptBehaviour", true)                   \
    X(component, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Component", true)                               \
    X(scriptableObject, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptableObject", true)                 \
    X(vector3, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector3", true)                                   \
    X(vector4, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector4", true)                                   \
    X(rect, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Rect", true)                                         \
    X(quaternion, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Quaternion", true)                             \
    X(matrix4x4, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Matrix4x4", true)                               \
    X(bounds, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Bounds", true)                                     \
    X(resolution, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Resolution", true)                             \
    X(particle, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Particle", true)                                 \
    X(color, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Color", true)                                       \
    X(camera, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", true)                                     \
    X(renderTexture, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RenderTexture", true)                       \
    X(layerMask, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "LayerMask", true)                               \
    X(waitForSeconds, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForSeconds", true)                     \
    X(waitForFixedUpdate, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForFixedUpdate", true)             \
    X(waitForEndOfFrame, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForEndOfFrame", true)               \
    X(coroutine, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Coroutine", true)                               \
    X(engineObject, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Object", true)                               \
    X(serializeField, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SerializeField", true)                     \
    X(iSerializationCallbackReceiver, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", true) \
    X(animationCurve, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationCurve", true)                     \
    X(boneWeight, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "BoneWeight", true)                             \
    X(assetBundleRequest, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssetBundleRequest", true)             \
    X(asyncOperation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AsyncOperation", true)                     \
    X(resourceRequest, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ResourceRequest", true)                   \
    X(assetBundleCreateRequest, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssetBundleCreateRequest", true) \
    X(cacheIndex, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CacheIndex", true)                             \
    X(keyframe, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Keyframe", true)                                 \
    X(assemblyIsEditorAssembly, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssemblyIsEditorAssembly", true) \
    X(gradient, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Gradient", true)                                 \
    X(gradientColorKey, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GradientColorKey", true)                 \
    X(gradientAlphaKey, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GradientAlphaKey", true)                 \
    X(sharedBetweenAnimatorsAttribute, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SharedBetweenAnimatorsAttribute", true) \
    X(stateMachineBehaviour, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StateMachineBehaviour", true)       \
    X(display, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", true)                                   \
    X(sphericalHarmonicsL2, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "SphericalHarmonicsL2", true) \
    X(reflectionProbeBlendInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "ReflectionProbeBlendInfo", true) \
    X(gameCenterPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", true) \
    X(gcAchievementData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcAchievementData", true) \
    X(gcAchievementDescriptionData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", true) \
    X(gcScoreData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcScoreData", true) \
    X(gcUserProfileData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true) \
    X(vector2, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector2", false)                                  \
    X(rectOffset, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RectOffset", false)                            \
    X(color32, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Color32", false)                                  \
    X(raycastHit, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RaycastHit", false)                            \
    X(raycastHit2D, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RaycastHit2D", false)                        \
    X(animationState, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationState", false)                    \
    X(collider, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collider", false)                                \
    X(characterInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CharacterInfo", false)                      \
    X(www, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WWW", false)                                          \
    X(mesh, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Mesh", false)                                        \
    X(lod, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "LOD", false)                                          \
    X(collision, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision", false)                              \
    X(contactPoint, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ContactPoint", false)                        \
    X(controllerColliderHit, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ControllerColliderHit", false)      \
    X(collision2D, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision2D", false)                          \
    X(contactPoint2D, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ContactPoint2D", false)                    \
    X(clothSphereColliderPair, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ClothSphereColliderPair", false)  \
    X(event, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", false)                                      \
    X(eventSecond, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", false)                                \
    X(rpc, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RPC", false)                                          \
    X(hostData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "HostData", false)                                \
    X(bitStream, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "BitStream", false)                              \
    X(networkPlayer, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkPlayer", false)                      \
    X(networkViewID, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkViewID", false)                      \
    X(networkMessageInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkMessageInfo", false)            \
    X(guiStyle, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIStyle", false)                                \
    X(textGenerator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TextGenerator", false)                      \
    X(terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Terrain", false)                                  \
    X(detailPrototype, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "DetailPrototype", false)                  \
    X(treePrototype, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TreePrototype", false)                      \
    X(treeInstance, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TreeInstance", false)                        \
    X(splatPrototype, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SplatPrototype", false)                    \
    X(animationEvent, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationEvent", false)                    \
    X(cachedFile, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CachedFile", false)                            \
    X(imageEffectOpaque, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ImageEffectOpaque", false)              \
    X(imageEffectTransformsToLDR, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ImageEffectTransformsToLDR", false) \
    X(proceduralPropertyDescription, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ProceduralPropertyDescription", false) \
    X(animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Animator", false)                                \
    X(animatorStateInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorStateInfo", false)              \
    X(animatorTransitionInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorTransitionInfo", false)    \
    X(animatorClipInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorClipInfo", false)                \
    X(skeletonBone, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SkeletonBone", false)                        \
    X(humanBone, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "HumanBone", false)                              \
    X(uiVertex, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UIVertex", false)                                \
    X(uiCharInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UICharInfo", false)                            \
    X(uiLineInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UILineInfo", false)                            \
    X(webCamDevice, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WebCamDevice", false)                        \
    X(navMeshTriangulation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NavMeshTriangulation", false)        \
    X(commandBuffer, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "CommandBuffer", false)            \
    X(graphicsDeviceType, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "GraphicsDeviceType", false)  \
    X(adBannerView, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", false)                    \
    X(adInterstitialAd, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADInterstitialAd", false)            \
    X(localNotification, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "LocalNotification", false)          \
    X(remoteNotification, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "RemoteNotification", false)        \
    X(onDemandResourcesRequest, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "OnDemandResourcesRequest", false) \
    X(playable, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "Playable", false)          \
    X(animatorControllerPlayable, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "AnimatorControllerPlayable", false) \
    X(frameData, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "FrameData", false)        \
    X(systemObject, OLVEX_CORE_ASSEMBLY, "System", "Object", true)                                      \
    X(systemString, OLVEX_CORE_ASSEMBLY, "System", "String", true)                                      \
    X(systemInt32, OLVEX_CORE_ASSEMBLY, "System", "Int32", true)                                        \
    X(systemSingle, OLVEX_CORE_ASSEMBLY, "System", "Single", true)                                      \
    X(systemDouble, OLVEX_CORE_ASSEMBLY, "System", "Double", true)                                      \
    X(systemByte, OLVEX_CORE_ASSEMBLY, "System", "Byte", true)                                          \
    X(systemChar, OLVEX_CORE_ASSEMBLY, "System", "Char", true)                                          \
    X(systemIntPtr, OLVEX_CORE_ASSEMBLY, "System", "IntPtr", true)                                      \
    X(systemUInt16, OLVEX_CORE_ASSEMBLY, "System", "UInt16", true)                                      \
    X(systemUInt32, OLVEX_CORE_ASSEMBLY, "System", "UInt32", true)                                      \
    X(systemInt16, OLVEX_CORE_ASSEMBLY, "System", "Int16", true)                                        \
    X(systemInt64, OLVEX_CORE_ASSEMBLY, "System", "Int64", true)                                        \
    X(systemBoolean, OLVEX_CORE_ASSEMBLY, "System", "Boolean", true)                                    \
    X(systemMulticastDelegate, OLVEX_CORE_ASSEMBLY, "System", "MulticastDelegate", true)                \
    X(systemDateTime, OLVEX_CORE_ASSEMBLY, "System", "DateTime", true)                                  \
    X(systemEnum, OLVEX_CORE_ASSEMBLY, "System", "Enum", true)                                          \
    X(iEnumerator, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", true)                      \
    X(hashtable, OLVEX_CORE_ASSEMBLY, "System.Collections", "Hashtable", true)                          \
    X(arrayList, OLVEX_CORE_ASSEMBLY, "System.Collections", "ArrayList", true)                          \
    X(iList, OLVEX_CORE_ASSEMBLY, "System.Collections", "IList", true)                                  \
    X(iDictionary, OLVEX_CORE_ASSEMBLY, "System.Collections", "IDictionary", true)

// X(member, assembly, namespace, class name, method name, required)
#define OLVEX_BUILTIN_METHODS(X)                                                                       \
    X(onBeforeSerialize, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", true) \
    X(onAfterDeserialize, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", true) \
    X(getRequiredComponents, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "GetRequiredComponents", true) \
    X(getParentTypeDisallowingMultipleInclusion, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", true) \
    X(checkIsEditorScript, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "CheckIsEditorScript", true) \
    X(invokeMember, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SetupCoroutine", "InvokeMember", true)       \
    X(invokeStatic, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SetupCoroutine", "InvokeStatic", true)       \
    X(extractStackTrace, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "ExtractStackTrace", true) \
    X(extractStringFromExceptionInternal, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", true) \
    X(postprocessStacktrace, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "PostprocessStacktrace", true) \
    X(setProjectFolder, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "SetProjectFolder", true) \
    X(moveNext, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", "MoveNext", true)             \
    X(getCurrent, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", "get_Current", true)        \
    X(dispose, OLVEX_CORE_ASSEMBLY, "System", "IDisposable", "Dispose", true)                           \
    X(callLogCallback, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Application", "CallLogCallback", true)    \
    X(doSendMouseEvents, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SendMouseEvents", "DoSendMouseEvents", true) \
    X(recreateDisplayList, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", "RecreateDisplayList", true) \
    X(fireDisplaysUpdated, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", "FireDisplaysUpdated", true) \
    X(fireOnPreCull, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPreCull", true)             \
    X(fireOnPreRender, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPreRender", true)         \
    X(fireOnPostRender, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPostRender", true)       \
    X(cullingGroupSendEvents, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CullingGroup", "SendEvents", true) \
    X(invokeTextureRebuilt, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Font", "InvokeTextureRebuilt_Internal", false) \
    X(beginGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIUtility", "BeginGUI", false)                  \
    X(endGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIUtility", "EndGUI", false)                      \
    X(callWindowDelegate, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUI", "CallWindowDelegate", false)     \
    X(makeMasterEventCurrent, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", "Internal_MakeMasterEventCurrent", false) \
    X(setMouseMoved, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SendMouseEvents", "SetMouseMoved", false)   \
    X(fireBannerWasClicked, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerWasClicked", false) \
    X(fireBannerWasLoaded, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerWasLoaded", false) \
    X(fireBannerFailedToLoad, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerFailedToLoad", false) \
    X(fireInterstitialWasLoaded, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded", false) \
    X(pellicStaticUpdate, "OlvexEngine.Networking.dll", "OlvexEngine.Networking", "NetworkIdentity", "PellicStaticUpdate", false)

struct BuiltinManagedTypes
{
#define OLVEX_BUILTIN_CLASS_MEMBER(member, assembly, ns, name, required) ScriptClass member = nullptr;
    OLVEX_BUILTIN_CLASSES(OLVEX_BUILTIN_CLASS_MEMBER)
#undef OLVEX_BUILTIN_CLASS_MEMBER
#define OLVEX_BUILTIN_METHOD_MEMBER(member, assembly, ns, klass, name, required) ScriptMethod member;
    OLVEX_BUILTIN_METHODS(OLVEX_BUILTIN_METHOD_MEMBER)
#undef OLVEX_BUILTIN_METHOD_MEMBER

    ScriptClass serializePrivateVariables = nullptr;     // reported when missing
    ScriptClass formerlySerializedAsAttribute = nullptr; // quiet
    ScriptImage engineImage = nullptr;                   // the image of the built-in Object class
    ScriptClass floatSingleArray = nullptr;              // System.Single[]

    // Looks every member up once, in table order; failed members stay null.
    void Resolve();
    // ClassByAssemblyName; "Unable to find type [%s]%s.%s" when null.
    static ScriptClass RequireClass(const char* assembly, const char* namespaze, const char* name);
    // FindMethodInNamedClass; "Unable to find method %s in [%s]%s.%s" when null.
    static ScriptMethod RequireMethod(const char* assembly, const char* namespaze, const char* className,
                                      const char* methodName);
};

// The scripting manager's table, or null before a scripting manager exists.
const BuiltinManagedTypes* BuiltinTypesOrNull();
