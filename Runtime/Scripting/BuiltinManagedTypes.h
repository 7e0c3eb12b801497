/*
 * Ties managed names to native handles through three macro tables: the area table becomes an enum,
 * and the class and method tables become the fields of one struct. A row is the single place where
 * a member, its area and its lookup names meet, so a new managed type or method needs a row and no
 * separate declaration. The order of use is to declare the areas present, run Resolve once, then
 * read the handles through the const pointer from BuiltinTypesOrNull. Readers have two nulls to
 * expect, the table itself before a scripting manager exists and any single member afterwards.
 */
#pragma once
// BuiltinManagedTypes: the managed classes and methods engine code calls by identity, each looked
// up by name once when the scripting manager wakes. A member whose lookup failed stays null;
// required lookups report what is missing, optional ones are silent.
// Every member belongs to an area of the managed API. The members of an area this build does not
// have yet are not looked up at all (they stay null, without a report); instead the resolution
// prints one line naming those areas. An area declares itself with SetManagedApiAreaPresent when
// its classes land, before the scripting manager wakes.
// Threads: filled on the main thread at start-up, read from any thread afterwards.

#include "Runtime/Scripting/ScriptApi.h"

#include <string>

// Fills the assembly column of the tables below. The extension is part of the string and so also
// appears in the failure messages: a missing Vector3 is reported as "Unable to find type
// [OlvexEngine.dll]OlvexEngine.Vector3". One method row, pellicStaticUpdate, names a different
// assembly with its own literal, so a change to this macro does not reach it.
#define OLVEX_ENGINE_ASSEMBLY "OlvexEngine.dll"
// The assembly of the base System and System.Collections types. Each row that uses it is in the
// Core area and marked required, so none of these lookups depends on a declared area, and a failed
// one is reported.
#define OLVEX_CORE_ASSEMBLY "mscorlib.dll"

// X(area, name in the start-up line). Core is every area this build has; it is always present.
#define OLVEX_MANAGED_API_AREAS(X)                                                                     \
    X(Core, "core")                                                                                     \
    X(Animation, "animation")                                                                           \
    X(Animator, "animator and director")                                                                \
    X(Lighting, "lighting")                                                                             \
    X(ImmediateGUI, "immediate-mode GUI")                                                               \
    X(PeerNetworking, "peer networking")                                                                \
    X(SocialPlatform, "social platform")                                                                \
    X(AssetBundles, "asset bundles")                                                                    \
    X(AssetCache, "asset cache")                                                                        \
    X(Terrain, "terrain")                                                                               \
    X(Procedural, "procedural materials")                                                               \
    X(Navigation, "navigation")

// The values follow the rows of the area table from 0: Core is 0, Animation 1, and Navigation 11,
// which makes Count 12. Count is the number of areas and not an area itself. A row inserted in the
// middle shifts the values after it, so code should use the names and not stored numbers.
// Neighbouring types can sit in different areas: animatorStateInfo belongs to Animation while
// animator belongs to Animator, and guiStyle is Core while event is ImmediateGUI. The presence of
// one type therefore does not prove that the other was looked up.
enum class ManagedApiArea : int
{
// The table puts nothing between its rows, so the macro handed to it has to supply the separator,
// here the comma after each enumerator. The text column is accepted and dropped, because an
// enumerator needs only the identifier; the text is there for the line that names absent areas.
#define OLVEX_MANAGED_API_AREA_ENUM(area, text) area,
    // Passes the macro by name, and the table calls it once per row: the first row turns into
    // "Core," and the last into "Navigation,". That last comma is what lets Count follow directly.
    // The helper macro is undefined right after its use, so it does not leak into the sources that
    // include this header.
    OLVEX_MANAGED_API_AREAS(OLVEX_MANAGED_API_AREA_ENUM)
#undef OLVEX_MANAGED_API_AREA_ENUM
    Count
};

// Whether the build has the area's managed classes; Core always answers true.
bool ManagedApiAreaPresent(ManagedApiArea area);
// Called by an area when it lands (and by tests); setting Core changes nothing.
void SetManagedApiAreaPresent(ManagedApiArea area, bool present);
// The names of the absent areas, comma-separated, in table order; empty when every area is here.
std::string AbsentManagedApiAreas();

// X(member, area, assembly, namespace, class name, required)
#define OLVEX_BUILTIN_CLASSES(X)                                                                       \
    X(scriptBehaviour, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptBehaviour", true)             \
    X(component, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Component", true)                         \
    X(scriptableObject, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptableObject", true)           \
    X(vector3, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector3", true)                             \
    X(vector4, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector4", true)                             \
    X(rect, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Rect", true)                                   \
    X(quaternion, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Quaternion", true)                       \
    X(matrix4x4, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Matrix4x4", true)                         \
    X(bounds, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Bounds", true)                               \
    X(resolution, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Resolution", true)                       \
    X(particle, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Particle", true)                           \
    X(color, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Color", true)                                 \
    X(camera, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", true)                               \
    X(renderTexture, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RenderTexture", true)                 \
    X(layerMask, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "LayerMask", true)                         \
    X(waitForSeconds, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForSeconds", true)               \
    X(waitForFixedUpdate, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForFixedUpdate", true)       \
    X(waitForEndOfFrame, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WaitForEndOfFrame", true)         \
    X(coroutine, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Coroutine", true)                         \
    X(engineObject, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Object", true)                         \
    X(serializeField, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SerializeField", true)               \
    X(iSerializationCallbackReceiver, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", true) \
    X(animationCurve, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationCurve", true)               \
    X(boneWeight, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "BoneWeight", true)                       \
    X(assetBundleRequest, AssetBundles, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssetBundleRequest", true) \
    X(asyncOperation, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AsyncOperation", true)               \
    X(resourceRequest, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ResourceRequest", true)             \
    X(assetBundleCreateRequest, AssetBundles, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssetBundleCreateRequest", true) \
    X(cacheIndex, AssetCache, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CacheIndex", true)                 \
    X(keyframe, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Keyframe", true)                           \
    X(assemblyIsEditorAssembly, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AssemblyIsEditorAssembly", true) \
    X(gradient, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Gradient", true)                           \
    X(gradientColorKey, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GradientColorKey", true)           \
    X(gradientAlphaKey, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GradientAlphaKey", true)           \
    X(sharedBetweenAnimatorsAttribute, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SharedBetweenAnimatorsAttribute", true) \
    X(stateMachineBehaviour, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StateMachineBehaviour", true) \
    X(display, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", true)                             \
    X(sphericalHarmonicsL2, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "SphericalHarmonicsL2", true) \
    X(reflectionProbeBlendInfo, Lighting, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "ReflectionProbeBlendInfo", true) \
    X(gameCenterPlatform, SocialPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", true) \
    X(gcAchievementData, SocialPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcAchievementData", true) \
    X(gcAchievementDescriptionData, SocialPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", true) \
    X(gcScoreData, SocialPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcScoreData", true) \
    X(gcUserProfileData, SocialPlatform, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true) \
    X(vector2, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Vector2", false)                            \
    X(rectOffset, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RectOffset", false)                      \
    X(color32, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Color32", false)                            \
    X(raycastHit, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RaycastHit", false)                      \
    X(raycastHit2D, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RaycastHit2D", false)                  \
    X(animationState, Animation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationState", false)         \
    X(collider, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collider", false)                          \
    X(characterInfo, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CharacterInfo", false)                \
    X(www, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WWW", false)                                    \
    X(mesh, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Mesh", false)                                  \
    X(lod, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "LOD", false)                                    \
    X(collision, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision", false)                        \
    X(contactPoint, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ContactPoint", false)                  \
    X(controllerColliderHit, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ControllerColliderHit", false) \
    X(collision2D, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision2D", false)                    \
    X(contactPoint2D, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ContactPoint2D", false)              \
    X(clothSphereColliderPair, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ClothSphereColliderPair", false) \
    X(event, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", false)                        \
    X(eventSecond, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", false)                  \
    X(rpc, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RPC", false)                          \
    X(hostData, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "HostData", false)                \
    X(bitStream, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "BitStream", false)              \
    X(networkPlayer, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkPlayer", false)      \
    X(networkViewID, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkViewID", false)      \
    X(networkMessageInfo, PeerNetworking, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkMessageInfo", false) \
    X(guiStyle, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIStyle", false)                          \
    X(textGenerator, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TextGenerator", false)                \
    X(terrain, Terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Terrain", false)                         \
    X(detailPrototype, Terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "DetailPrototype", false)         \
    X(treePrototype, Terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TreePrototype", false)             \
    X(treeInstance, Terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "TreeInstance", false)               \
    X(splatPrototype, Terrain, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SplatPrototype", false)           \
    X(animationEvent, Animation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimationEvent", false)         \
    X(cachedFile, AssetCache, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CachedFile", false)                \
    X(imageEffectOpaque, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ImageEffectOpaque", false)        \
    X(imageEffectTransformsToLDR, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ImageEffectTransformsToLDR", false) \
    X(proceduralPropertyDescription, Procedural, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ProceduralPropertyDescription", false) \
    X(animator, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Animator", false)                     \
    X(animatorStateInfo, Animation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorStateInfo", false)   \
    X(animatorTransitionInfo, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorTransitionInfo", false) \
    X(animatorClipInfo, Animation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorClipInfo", false)     \
    X(skeletonBone, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SkeletonBone", false)             \
    X(humanBone, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "HumanBone", false)                   \
    X(uiVertex, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UIVertex", false)                          \
    X(uiCharInfo, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UICharInfo", false)                      \
    X(uiLineInfo, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UILineInfo", false)                      \
    X(webCamDevice, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "WebCamDevice", false)                  \
    X(navMeshTriangulation, Navigation, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NavMeshTriangulation", false) \
    X(commandBuffer, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "CommandBuffer", false)      \
    X(graphicsDeviceType, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Rendering", "GraphicsDeviceType", false) \
    X(adBannerView, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", false)              \
    X(adInterstitialAd, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADInterstitialAd", false)      \
    X(localNotification, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "LocalNotification", false)    \
    X(remoteNotification, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "RemoteNotification", false)  \
    X(onDemandResourcesRequest, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "OnDemandResourcesRequest", false) \
    X(playable, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "Playable", false) \
    X(animatorControllerPlayable, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "AnimatorControllerPlayable", false) \
    X(frameData, Animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.Experimental.Director", "FrameData", false) \
    X(systemObject, Core, OLVEX_CORE_ASSEMBLY, "System", "Object", true)                                \
    X(systemString, Core, OLVEX_CORE_ASSEMBLY, "System", "String", true)                                \
    X(systemInt32, Core, OLVEX_CORE_ASSEMBLY, "System", "Int32", true)                                  \
    X(systemSingle, Core, OLVEX_CORE_ASSEMBLY, "System", "Single", true)                                \
    X(systemDouble, Core, OLVEX_CORE_ASSEMBLY, "System", "Double", true)                                \
    X(systemByte, Core, OLVEX_CORE_ASSEMBLY, "System", "Byte", true)                                    \
    X(systemChar, Core, OLVEX_CORE_ASSEMBLY, "System", "Char", true)                                    \
    X(systemIntPtr, Core, OLVEX_CORE_ASSEMBLY, "System", "IntPtr", true)                                \
    X(systemUInt16, Core, OLVEX_CORE_ASSEMBLY, "System", "UInt16", true)                                \
    X(systemUInt32, Core, OLVEX_CORE_ASSEMBLY, "System", "UInt32", true)                                \
    X(systemInt16, Core, OLVEX_CORE_ASSEMBLY, "System", "Int16", true)                                  \
    X(systemInt64, Core, OLVEX_CORE_ASSEMBLY, "System", "Int64", true)                                  \
    X(systemBoolean, Core, OLVEX_CORE_ASSEMBLY, "System", "Boolean", true)                              \
    X(systemMulticastDelegate, Core, OLVEX_CORE_ASSEMBLY, "System", "MulticastDelegate", true)          \
    X(systemDateTime, Core, OLVEX_CORE_ASSEMBLY, "System", "DateTime", true)                            \
    X(systemEnum, Core, OLVEX_CORE_ASSEMBLY, "System", "Enum", true)                                    \
    X(iEnumerator, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", true)                \
    X(hashtable, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "Hashtable", true)                    \
    X(arrayList, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "ArrayList", true)                    \
    X(iList, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "IList", true)                            \
    X(iDictionary, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "IDictionary", true)

// X(member, area, assembly, namespace, class name, method name, required)
#define OLVEX_BUILTIN_METHODS(X)                                                                       \
    X(onBeforeSerialize, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", true) \
    X(onAfterDeserialize, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", true) \
    X(getRequiredComponents, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "GetRequiredComponents", true) \
    X(getParentTypeDisallowingMultipleInclusion, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", true) \
    X(checkIsEditorScript, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AttributeHelperEngine", "CheckIsEditorScript", true) \
    X(invokeMember, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SetupCoroutine", "InvokeMember", true) \
    X(invokeStatic, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SetupCoroutine", "InvokeStatic", true) \
    X(extractStackTrace, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "ExtractStackTrace", true) \
    X(extractStringFromExceptionInternal, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", true) \
    X(postprocessStacktrace, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "PostprocessStacktrace", true) \
    X(setProjectFolder, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility", "SetProjectFolder", true) \
    X(moveNext, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", "MoveNext", true)       \
    X(getCurrent, Core, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator", "get_Current", true)  \
    X(dispose, Core, OLVEX_CORE_ASSEMBLY, "System", "IDisposable", "Dispose", true)                     \
    X(callLogCallback, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Application", "CallLogCallback", true) \
    X(doSendMouseEvents, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SendMouseEvents", "DoSendMouseEvents", true) \
    X(recreateDisplayList, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", "RecreateDisplayList", true) \
    X(fireDisplaysUpdated, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Display", "FireDisplaysUpdated", true) \
    X(fireOnPreCull, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPreCull", true)       \
    X(fireOnPreRender, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPreRender", true)   \
    X(fireOnPostRender, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", "FireOnPostRender", true) \
    X(cullingGroupSendEvents, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CullingGroup", "SendEvents", true) \
    X(invokeTextureRebuilt, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Font", "InvokeTextureRebuilt_Internal", false) \
    X(beginGUI, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIUtility", "BeginGUI", false)    \
    X(endGUI, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUIUtility", "EndGUI", false)        \
    X(callWindowDelegate, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "GUI", "CallWindowDelegate", false) \
    X(makeMasterEventCurrent, ImmediateGUI, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Event", "Internal_MakeMasterEventCurrent", false) \
    X(setMouseMoved, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "SendMouseEvents", "SetMouseMoved", false) \
    X(fireBannerWasClicked, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerWasClicked", false) \
    X(fireBannerWasLoaded, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerWasLoaded", false) \
    X(fireBannerFailedToLoad, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADBannerView", "FireBannerFailedToLoad", false) \
    X(fireInterstitialWasLoaded, Core, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded", false) \
    X(pellicStaticUpdate, PeerNetworking, "OlvexEngine.Networking.dll", "OlvexEngine.Networking", "NetworkIdentity", "PellicStaticUpdate", false)

// One field per table row, followed by four handles that have no row. By the contract above, a
// null field can mean several things. For assetBundleRequest, which is required but in the
// AssetBundles area, null without a report means the area is absent, and null with a report means
// the class was not found. For collider, which is Core and optional, a failed lookup leaves null
// and prints nothing. Code that uses an optional member or one outside Core therefore has to test
// it first.
struct BuiltinManagedTypes
{
// Each row becomes a class handle that starts as null. That start value matters because Resolve
// passes over the rows of absent areas without touching them. The area, the names and the required
// flag are ignored here: they play no part in the field's type, so changing a row from optional to
// required leaves the struct as it is and only alters how a failed lookup is treated.
#define OLVEX_BUILTIN_CLASS_MEMBER(member, area, assembly, ns, name, required) ScriptClass member = nullptr;
    // Class and method rows expand into the same struct, so a member name must be unique across
    // both tables; a repeated one fails to compile. The managed names may repeat: event and
    // eventSecond are two fields for the same Event class, while engineObject and systemObject are
    // two different classes both called Object. A method row carries its own class name and needs
    // no class row, as dispose shows, since IDisposable has none. Adding, removing or moving rows
    // changes the field offsets, so everything that includes this header must be rebuilt together.
    OLVEX_BUILTIN_CLASSES(OLVEX_BUILTIN_CLASS_MEMBER)
#undef OLVEX_BUILTIN_CLASS_MEMBER
#define OLVEX_BUILTIN_METHOD_MEMBER(member, area, assembly, ns, klass, name, required) ScriptMethod member;
    OLVEX_BUILTIN_METHODS(OLVEX_BUILTIN_METHOD_MEMBER)
#undef OLVEX_BUILTIN_METHOD_MEMBER

    ScriptClass serializePrivateVariables = nullptr;     // reported when missing
    // This handle and the others around it stand outside the tables, so they have no area and no
    // required flag, and the note beside each one is what records its behaviour. Because a miss
    // here is not reported, null is the only sign of it, and code that looks for this attribute
    // has to allow for that.
    ScriptClass formerlySerializedAsAttribute = nullptr; // quiet
    // Tied to a class and not to a name of its own, so it depends on that class having been found.
    // It identifies the assembly image as a whole, where the class fields each identify one type
    // within an image.
    ScriptImage engineImage = nullptr;                   // the image of the built-in Object class
    // In .NET an array type is a type of its own, distinct from its element type. The class of a
    // float[] is therefore not equal to systemSingle, and a check by identity for such an array
    // needs this separate handle. The class table describes a type by namespace and plain name,
    // while an array type is built from its element type, here System.Single.
    ScriptClass floatSingleArray = nullptr;              // System.Single[]

    // Looks every member of a present area up once, in table order; failed members stay null.
    // Prints one line naming the absent areas when there are any.
    void Resolve();
    // ClassByAssemblyName; "Unable to find type [%s]%s.%s" when null.
    static ScriptClass RequireClass(const char* assembly, const char* namespaze, const char* name);
    // FindMethodInNamedClass; "Unable to find method %s in [%s]%s.%s" when null.
    static ScriptMethod RequireMethod(const char* assembly, const char* namespaze, const char* className,
                                      const char* methodName);
};

// The scripting manager's table, or null before a scripting manager exists.
const BuiltinManagedTypes* BuiltinTypesOrNull();
