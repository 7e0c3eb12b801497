/*
 * Keeps the class hierarchy as one macro list and expands it twice here, into the ClassID
 * enumerators and into a row count checked at compile time. Each row names its base by id, so a
 * chain is followed by looking up row after row until the base is -1: Animator 95 leads to 320, 8,
 * 2, 18 and 0. A base may stand below its subclass in the list, as 18 does for GameObject, so code
 * that expands the rows can't rely on bases coming first.
 */
#pragma once
// The classes the engine registers: class id, name, base class id and abstract flag.
// Class ids are stored in serialized files and in every object's bit field, so they never
// change. This list is the one source of the table; ClassRegistry.cpp expands it.

// X(id, name, base id, abstract)
#define OLVEX_CLASS_TABLE(X)                              \
    X(0, Object, -1, true)                                \
    X(1, GameObject, 18, false)                           \
    X(2, Component, 18, false)                            \
    X(3, LevelGameManager, 9, true)                       \
    X(4, Transform, 2, false)                             \
    X(5, TimeManager, 6, false)                           \
    X(6, GlobalGameManager, 9, true)                      \
    X(8, Behaviour, 2, true)                              \
    X(9, GameManager, 0, true)                            \
    X(11, AudioManager, 6, false)                         \
    X(13, InputManager, 6, false)                         \
    X(18, EditorExtension, 0, false)                      \
    X(19, Physics2DSettings, 6, false)                    \
    X(20, Camera, 8, false)                               \
    X(21, Material, 130, false)                           \
    X(23, MeshRenderer, 25, false)                        \
    X(25, Renderer, 2, true)                              \
    X(27, Texture, 130, true)                             \
    X(28, Texture2D, 27, false)                           \
    X(30, GraphicsSettings, 6, false)                     \
    X(33, MeshFilter, 2, false)                           \
    X(43, Mesh, 130, false)                               \
    X(47, QualitySettings, 6, false)                      \
    X(48, Shader, 49, false)                              \
    X(49, TextAsset, 130, false)                          \
    X(50, Rigidbody2D, 2, false)                          \
    X(53, Collider2D, 8, true)                            \
    X(54, Rigidbody, 2, false)                            \
    X(55, PhysicsManager, 6, false)                       \
    X(56, Collider, 2, true)                              \
    X(61, BoxCollider2D, 53, false)                       \
    X(65, BoxCollider, 56, false)                         \
    X(74, AnimationClip, 130, false)                      \
    X(78, TagManager, 6, false)                           \
    X(81, AudioListener, 180, false)                      \
    X(82, AudioSource, 180, false)                        \
    X(83, AudioClip, 271, false)                          \
    X(84, RenderTexture, 27, false)                       \
    X(89, Cubemap, 28, false)                             \
    X(90, Avatar, 130, false)                             \
    X(91, RuntimeAnimatorController, 130, false)          \
    X(92, GUILayer, 8, false)                             \
    X(94, ScriptMapper, 6, false)                         \
    X(95, Animator, 320, false)                           \
    X(98, DelayedCallManager, 6, false)                   \
    X(104, RenderSettings, 3, false)                      \
    X(108, Light, 8, false)                               \
    X(111, Animation, 8, false)                           \
    X(114, ScriptBehaviour, 8, false)                     \
    X(115, ScriptAsset, 49, false)                        \
    X(116, ScriptAssemblyManager, 6, false)               \
    X(117, Texture3D, 27, false)                          \
    X(121, Flare, 130, false)                             \
    X(124, FlareLayer, 8, false)                          \
    X(128, Font, 130, false)                              \
    X(129, PlayerSettings, 6, false)                      \
    X(130, NamedObject, 18, true)                         \
    X(131, GUITexture, 133, false)                        \
    X(132, GUIText, 133, false)                           \
    X(133, GUIElement, 8, true)                           \
    X(141, BuildSettings, 6, false)                       \
    X(142, AssetBundle, 130, false)                       \
    X(147, ResourceManager, 6, false)                     \
    X(148, NetworkView, 8, false)                         \
    X(149, NetworkManager, 6, false)                      \
    X(150, PreloadData, 130, false)                       \
    X(155, MasterServerInterface, 6, false)               \
    X(157, LightmapSettings, 3, false)                    \
    X(180, AudioBehaviour, 8, true)                       \
    X(184, SubstanceArchive, 130, false)                  \
    X(185, ProceduralMaterial, 21, false)                 \
    X(186, ProceduralTexture, 27, false)                  \
    X(200, ShaderVariantCollection, 130, false)           \
    X(212, SpriteRenderer, 25, false)                     \
    X(213, Sprite, 130, false)                            \
    X(224, RectTransform, 4, false)                       \
    X(271, SampleClip, 130, false)                        \
    X(300, RuntimeInitializeOnLoadManager, 6, false)      \
    X(320, DirectorPlayer, 8, true)

// Uses the id and name and drops the other two arguments: X(4, Transform, 2, false) becomes
// kClassID_Transform = 4 with a trailing comma, which an enumerator list allows even after its
// last entry.
#define OLVEX_CLASS_ID_(id, name, base, abstract) kClassID_##name = id,
// Unscoped with int as its underlying type, so an enumerator converts to int without a cast, as
// the kClassID constants of the classes need. A repeated name fails to compile, but two names may
// share a value, so the list itself must keep the ids unique.
enum ClassID : int
{
    // The ids have gaps, for instance at 7, 10 and 12, so a value between two enumerators need not
    // be a class. The object bit field gives the id 11 bits, which caps a new id at 2047, and an
    // id above 320 also needs a larger kClassIDCount.
    OLVEX_CLASS_TABLE(OLVEX_CLASS_ID_)
};
#undef OLVEX_CLASS_ID_

// The leading plus lets the rows join into one sum without separators.
#define OLVEX_CLASS_COUNT_(id, name, base, abstract) +1
// Expands to 0 +1 +1 and so on, one term per row, abstract classes included. It can't be taken
// from the highest id, since the ids reach 320 with far fewer rows.
inline constexpr int kRegisteredClassTableSize = 0 OLVEX_CLASS_TABLE(OLVEX_CLASS_COUNT_);
#undef OLVEX_CLASS_COUNT_
// Adding or removing a row stops the build until this number is changed too. Only the number of
// rows is checked: a wrong base id or a changed class id passes.
static_assert(kRegisteredClassTableSize == 79, "the engine registers 79 classes");

// Class ids run from 0 to 320; the bit sets of the registry are sized by this count.
inline constexpr int kClassIDCount = 321;
