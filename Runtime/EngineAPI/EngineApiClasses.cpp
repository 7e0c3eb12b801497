/*
 * Requests one class record after another through rt::ClassOf and drops each returned pointer,
 * because the wanted effect is that the record exists and its registration is part of the program.
 * The registrations stand beside the classes themselves, as in the OLX_REGISTER_NAMED blocks of
 * EngineHelpers.cpp and GUIApi.cpp, and supply the names under which fields and methods are found.
 * The list runs straight through without conditions and checks no result. One call in it installs
 * the mouse-event step instead of asking for a record.
 */
#include "Runtime/EngineAPI/EngineApiClasses.h"

#include "Platform/Ravlet/Class.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/ApiAttributes.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"
#include "Runtime/EngineAPI/Rendering/CullingGroupApi.h"
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/EngineHelpers.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Objects/EngineRecords.h"
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/EngineAPI/Objects/RectTransformApi.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/EngineAPI/GUI/SendMouseEvents.h"
#include "Runtime/EngineAPI/Objects/SerializableEvents.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Maths/SphericalHarmonicsApi.h"
#include "Runtime/EngineAPI/StackTraceUtility.h"
#include "Runtime/EngineAPI/StringFormatter.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

// A class reached by name alone has no C++ caller to pull it in, so a new one of that kind needs
// its own line here. Leaving it out still compiles; the gap shows at run time, when the lookup by
// name finds nothing.
void PublishEngineApiClasses()
{
    rt::ClassOf<OlvexEngine::OlvexException>();
    rt::ClassOf<OlvexEngine::Screen>();
    rt::ClassOf<OlvexEngine::Component>();
    rt::ClassOf<OlvexEngine::Behaviour>();
    // EngineHelpers.cpp looks this class up by name and uses it as the stop mark when it walks up
    // a script's parents. If that lookup gave null, the walks would run past the script base to
    // the root class, and GetRequiredComponents would no longer recognise a class directly under
    // the base.
    rt::ClassOf<OlvexEngine::ScriptBehaviour>();
    rt::ClassOf<OlvexEngine::GameObject>();
    rt::ClassOf<OlvexEngine::Transform>();
    rt::ClassOf<OlvexEngine::TransformEnumerator>();
    rt::ClassOf<OlvexEngine::RectTransform>();
    // The helpers the engine calls back by name; without them it falls back to plainer texts and
    // to direct calls only.
    rt::ClassOf<OlvexEngine::StackTraceUtility>();
    // The registered method names of this class and of SetupCoroutine are plain strings in
    // EngineHelpers.cpp, so renaming a C++ method leaves the name seen by the engine as it was,
    // while changing the string breaks the callback.
    rt::ClassOf<OlvexEngine::AttributeHelperEngine>();
    rt::ClassOf<OlvexEngine::SetupCoroutine>();
    rt::ClassOf<OlvexEngine::SendMouseEvents>();
    // The one statement in this list that is not a ClassOf call: it installs a step and yields no
    // class record, so it must stay even if the list is ever generated or sorted.
    InstallMouseEventsStep();
    rt::ClassOf<OlvexEngine::StringFormatter>();
    rt::ClassOf<OlvexEngine::MathfLimits>();
    rt::ClassOf<OlvexEngine::Mathf>();
    rt::ClassOf<OlvexEngine::Vector2>();
    rt::ClassOf<OlvexEngine::Vector3>();
    rt::ClassOf<OlvexEngine::Vector4>();
    rt::ClassOf<OlvexEngine::Color>();
    rt::ClassOf<OlvexEngine::Color32>();
    rt::ClassOf<OlvexEngine::Quaternion>();
    rt::ClassOf<OlvexEngine::Rect>();
    rt::ClassOf<OlvexEngine::Matrix4x4>();
    rt::ClassOf<OlvexEngine::Bounds>();
    rt::ClassOf<OlvexEngine::Ray>();
    rt::ClassOf<OlvexEngine::Plane>();
    rt::ClassOf<OlvexEngine::SystemInfo>();
    rt::ClassOf<OlvexEngine::LayerMask>();
    rt::ClassOf<OlvexEngine::Application>();
    rt::ClassOf<OlvexEngine::Display>();
    rt::ClassOf<OlvexEngine::Time>();
    rt::ClassOf<OlvexEngine::Input>();
    rt::ClassOf<OlvexEngine::Touch>();
    rt::ClassOf<OlvexEngine::Random>();
    rt::ClassOf<OlvexEngine::Debug>();
    rt::ClassOf<OlvexEngine::PlayerPrefs>();
    rt::ClassOf<OlvexEngine::PlayerPrefsException>();
    rt::ClassOf<OlvexEngine::PasswordStore>();
    rt::ClassOf<OlvexEngine::ClientSettings>();
    rt::ClassOf<OlvexEngine::YieldInstruction>();
    rt::ClassOf<OlvexEngine::WaitForSeconds>();
    rt::ClassOf<OlvexEngine::WaitForFixedUpdate>();
    rt::ClassOf<OlvexEngine::WaitForEndOfFrame>();
    rt::ClassOf<OlvexEngine::Coroutine>();
    rt::ClassOf<OlvexEngine::AsyncOperation>();
    // GUISkin derives from this class and runs its constructor from its own.
    rt::ClassOf<OlvexEngine::ScriptableObject>();
    rt::ClassOf<OlvexEngine::UnhandledExceptionHandler>();
    rt::ClassOf<OlvexEngine::Texture>();
    rt::ClassOf<OlvexEngine::Texture2D>();
    rt::ClassOf<OlvexEngine::RenderTexture>();
    rt::ClassOf<OlvexEngine::Camera>();
    rt::ClassOf<OlvexEngine::QualitySettings>();
    rt::ClassOf<OlvexEngine::Shader>();
    rt::ClassOf<OlvexEngine::Material>();
    rt::ClassOf<OlvexEngine::Mesh>();
    rt::ClassOf<OlvexEngine::MeshFilter>();
    rt::ClassOf<OlvexEngine::Renderer>();
    rt::ClassOf<OlvexEngine::Font>();
    rt::ClassOf<OlvexEngine::GUIElement>();
    rt::ClassOf<OlvexEngine::GUILayer>();
    rt::ClassOf<OlvexEngine::GUIText>();
    rt::ClassOf<OlvexEngine::GUITexture>();
    rt::ClassOf<OlvexEngine::TextGenerator>();
    // What the scripting manager resolves by name when it wakes: the serialization attributes and
    // engine-backed field types, the value records and the classes it calls back.
    rt::ClassOf<OlvexEngine::SerializeField>();
    rt::ClassOf<OlvexEngine::SerializePrivateVariables>();
    rt::ClassOf<OlvexEngine::AssemblyIsEditorAssembly>();
    rt::ClassOf<OlvexEngine::ISerializationCallbackReceiver>();
    rt::ClassOf<OlvexEngine::Keyframe>();
    rt::ClassOf<OlvexEngine::AnimationCurve>();
    rt::ClassOf<OlvexEngine::Animation>();
    rt::ClassOf<OlvexEngine::AnimationEnumerator>();
    rt::ClassOf<OlvexEngine::AnimationState>();
    rt::ClassOf<OlvexEngine::AnimationEvent>();
    rt::ClassOf<OlvexEngine::AnimatorStateInfo>();
    rt::ClassOf<OlvexEngine::AnimatorClipInfo>();
    rt::ClassOf<OlvexEngine::AnimatorTransitionInfo>();
    rt::ClassOf<OlvexEngine::Animator>();
    rt::ClassOf<OlvexEngine::SkeletonBone>();
    rt::ClassOf<OlvexEngine::HumanBone>();
    rt::ClassOf<OlvexEngine::GradientColorKey>();
    rt::ClassOf<OlvexEngine::GradientAlphaKey>();
    rt::ClassOf<OlvexEngine::Gradient>();
    rt::ClassOf<OlvexEngine::RectOffset>();
    rt::ClassOf<OlvexEngine::GUIStyle>();
    rt::ClassOf<OlvexEngine::GUIStyleState>();
    rt::ClassOf<OlvexEngine::RectOffset>();
    rt::ClassOf<OlvexEngine::GUIContent>();
    rt::ClassOf<OlvexEngine::Event>();
    // The registration of GUISkin marks its font, built-in styles and custom styles with the
    // SerializeField attribute named above.
    rt::ClassOf<OlvexEngine::GUISkin>();
    rt::ClassOf<OlvexEngine::GUISkinSettings>();
    // GUIUtility::EndGUIFromException recognises this exception by comparing record pointers, not
    // names, which relies on ClassOf giving the same record each time.
    rt::ClassOf<OlvexEngine::ExitGUIException>();
    rt::ClassOf<OlvexEngine::GUIUtility>();
    // Asking for the record is not taken as having run the static constructor: GUI::Box still
    // calls EnsureStaticConstructor before it reads the control hashes.
    rt::ClassOf<OlvexEngine::GUI>();
    rt::ClassOf<OlvexEngine::GUILayout>();
    rt::ClassOf<OlvexEngine::GUILayoutUtility>();
    rt::ClassOf<OlvexEngine::LayoutOption>();
    rt::ClassOf<OlvexEngine::LayoutEntry>();
    rt::ClassOf<OlvexEngine::LayoutGroup>();
    rt::ClassOf<OlvexEngine::WrappedContentEntry>();
    rt::ClassOf<OlvexEngine::ScrollLayoutGroup>();
    rt::ClassOf<OlvexEngine::OwnerLayout>();
    rt::ClassOf<OlvexEngine::Resolution>();
    rt::ClassOf<OlvexEngine::WebCamDevice>();
    rt::ClassOf<OlvexEngine::Particle>();
    rt::ClassOf<OlvexEngine::BoneWeight>();
    rt::ClassOf<OlvexEngine::Rendering::SphericalHarmonicsL2>();
    rt::ClassOf<OlvexEngine::CullingGroup>();
    rt::ClassOf<OlvexEngine::ResourceRequest>();
    rt::ClassOf<OlvexEngine::WWW>();
    // Found by name: the former-name attribute by the scripting manager, the event classes by the
    // script fields that store them.
    rt::ClassOf<OlvexEngine::FormerlySerializedAsAttribute>();
    rt::ClassOf<OlvexEngine::HideInInspector>();
    rt::ClassOf<OlvexEngine::EventArgumentCache>();
    rt::ClassOf<OlvexEngine::PersistentEventCall>();
    rt::ClassOf<OlvexEngine::PersistentCallGroup>();
    rt::ClassOf<OlvexEngine::EventCallList>();
    rt::ClassOf<OlvexEngine::ParameterlessEvent>();
}
