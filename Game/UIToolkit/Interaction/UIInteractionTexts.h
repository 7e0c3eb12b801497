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
