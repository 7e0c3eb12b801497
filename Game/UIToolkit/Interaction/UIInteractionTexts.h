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

namespace UIInteractionTexts
{
// Logged, with the field as context, when an input field's label is justified (it becomes left).
inline constexpr const char* kInputJustifiedLabel = "Input field labels should not be justified: switched to left alignment";
// Logged once per field, naming it, when a password field is given a preferences key.
inline constexpr const char* kInputPasswordNotSaved = "A password field never saves its value to the preferences: ";
// The one character a hidden-input keyboard holds between keystrokes.
inline constexpr const char16_t* kInputKeyboardMarker = u"|";
// A password's mask per character; the second when the label's bitmap font lacks the first.
inline constexpr const char16_t* kInputPasswordMask = u"*";
inline constexpr const char16_t* kInputPasswordMaskAlt = u"\u2022";
// A text holding these refuses a second sign, decimal point or apostrophe.
inline constexpr const char16_t* kInputSignMarker = u"-";
inline constexpr const char16_t* kInputDecimalMarker = u".";
inline constexpr const char16_t* kInputApostropheMarker = u"'";
// A stored value's escaped line break.
inline constexpr const char16_t* kInputEscapedLineBreak = u"\\n";
// The child widgets a selected field draws under its label.
inline constexpr const char* kInputHighlightName = "Input Highlight";
inline constexpr const char* kInputCaretName = "Input Caret";
} // namespace UIInteractionTexts

namespace UIInteractionTexts
{
// Appended to the object's hierarchy path when a pannable camera has no bounds root (it disables itself).
inline constexpr const char* kPannableCameraWithoutBounds = " needs a bounds root: the camera panning is disabled";
} // namespace UIInteractionTexts

namespace UIInteractionTexts
{
// Placed by the typewriter between the revealed text and the rest it keeps for the label's size: the
// alpha tag of alpha 0, so the label lays the rest out but draws it fully transparent.
inline constexpr const char* kTypewriterHiddenRest = "[00]";
} // namespace UIInteractionTexts
