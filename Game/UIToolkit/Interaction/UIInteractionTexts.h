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
// A volume slider whose object has no meter (logged once, as an error, by its Awake).
inline constexpr const char* kVolumeSliderWithoutMeter = "A sound volume slider needs a progress meter on its object";
// A snap component with no scroll area above it: its type, the first text, the area's type, the second.
inline constexpr const char* kSnapWithoutAreaBefore = " could not find a ";
inline constexpr const char* kSnapWithoutAreaAfter = " above it and disables itself";
// A page flip asked of a snap component whose object has no sorted grid.
inline constexpr const char* kPageFlipWithoutGrid =
    "Page flipping needs a grid layout with a sort order on the same object; centring on the nearest child";
// A recycling list that found no panel above it.
inline constexpr const char* kRecyclingListWithoutPanel = "A recycling list must sit under a panel";
} // namespace UIInteractionTexts
