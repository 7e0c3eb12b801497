#pragma once
// Every fixed text of the interaction components in one place: the messages they log and the tag
// they set. Tests compare against these names, never copies.

namespace UIInteractionTexts
{
// A tween that cannot be added: first text, the tween's type, second text, the object's path.
inline constexpr const char* kTweenNotAddedBefore = "Unable to add ";
inline constexpr const char* kTweenNotAddedAfter = " to ";
// Logged once by a volume tween whose object has no audio source.
inline constexpr const char* kVolumeTweenWithoutSource = "A volume tween needs an AudioSource on its object";
// The tag a snapshot marker gives its object: one of the engine's built-in tags, so every tag list
// defines it (the marker only matters to authoring tools).
inline constexpr const char* kSnapshotMarkerTag = "EditorOnly";
} // namespace UIInteractionTexts

namespace UIInteractionTexts
{
// The method an older-format receiver gets when a toggle changes or a popup list selects, unless a
// scene names another.
inline constexpr const char* kToggleLegacyMethod = "OnActivate";
inline constexpr const char* kPopupLegacyMethod = "OnSelectionChange";
// The child object an open popup list builds, and the coroutines it starts and stops by name.
inline constexpr const char* kPopupDropDownName = "Drop-down List";
inline constexpr const char* kPopupCloseCoroutine = "CloseWhenDeselected";
inline constexpr const char* kPopupHighlightCoroutine = "UpdateHighlightTween";
// The prefix of a saved setting's key when the scene gives none (the object's name follows).
inline constexpr const char* kSavedSettingPrefix = "UISetting:";
} // namespace UIInteractionTexts
