#pragma once
// Every fixed text of the toolkit core in one place: preference keys, resource names, tag texts,
// separators and the messages the kit logs. Tests compare against these names, never copies.

#include <cstdio>
#include <string>

namespace UIToolkitTexts
{
// A message of this header with its two "%s" places filled.
inline std::string Fill(const char* format, const std::string& first, const std::string& second)
{
    std::string text(size_t(std::snprintf(nullptr, 0, format, first.c_str(), second.c_str())), '\0');
    std::snprintf(text.data(), text.size() + 1, format, first.c_str(), second.c_str());
    return text;
}

// ---- Lists ----
inline constexpr const char* kListResetRefused = "A list enumerator cannot be reset";

// ---- Widgets ----
// Follow the widget's type name in the errors of widgets without that property.
inline constexpr const char* kNoMaterialSetter = " has no material to set";
inline constexpr const char* kNoTextureSetter = " has no main texture to set";
inline constexpr const char* kNoShaderSetter = " has no shader to set";

inline constexpr const char* kLayerMismatch = "A widget moved to the layer of its panel: ";

// ---- Draw calls ----
// Shader names and property names come from the shipped shaders' own header
// (Runtime/EngineAPI/Rendering/UIShaderNames.h); these are the draw call's own texts.
inline constexpr const char* kMadeNamePrefix = "[UI] ";
inline constexpr const char* kDefaultMeshName = "[UI] Mesh";
inline constexpr const char* kBadDrawCallGeometry = "UI draw call: vertex lists do not form whole quads; vertices: ";
inline constexpr const char* kTooManyDrawCallVertices = "UI draw call: too many vertices for one mesh: ";
inline constexpr const char* kNoClipShaderMiddle = " has no clip variant for ";
inline constexpr const char* kNoClipShaderTail = " clip regions; drawing it unclipped";
inline constexpr const char* kRotatedClipRegion =
    "A clipping panel is rotated about x or y against a nested one; only its z rotation clips";

// ---- Set-up runner ----
// The methods `UITools::RunSetupNow` runs by name, in this order.
inline constexpr const char* kSetupFirst = "Awake";
inline constexpr const char* kSetupSecond = "Start";
inline constexpr const char* kSetupThird = "LateUpdate";

// ---- Sprites and atlases ----
inline constexpr const char* kNewSpriteName = "Sprite";
inline constexpr const char* kNewLegacySpriteName = "Unnamed";
inline constexpr char16_t kKeywordSeparator = u' ';

// ---- Event delegates ----
inline constexpr const char* kAddToMissingList = "No callback list to add the handler to";
inline constexpr const char* kMethodNotFound = "No method '%s' on %s for a callback";
inline constexpr const char* kMethodNotVoid = "Callback %s.%s returns a value; a callback returns nothing";
inline constexpr const char* kArgumentErrorLead = "Callback call failed: ";
inline constexpr const char* kExpectedTypes = "\n  Expected: ";
inline constexpr const char* kReceivedTypes = "\n  Received: ";
inline constexpr const char* kNoArguments = "<none>";
inline constexpr const char* kListSeparator = ", ";
inline constexpr const char* kMemberSeparator = "/";
inline constexpr const char* kHandlerMarker = "[delegate]";
inline constexpr const char* kRawHandlerMarker = "[raw delegate]";

// ---- Property paths ----
inline constexpr const char* kNullText = "null";
inline constexpr const char* kCannotConvert = "A value of %s cannot be stored as %s";
inline constexpr const char* kNullTypeName = "null";

// ---- Text reader ----
inline constexpr const char* kCommentPrefix = "//";
inline constexpr const char* kEscapedLineBreak = "\\n";
inline constexpr const char* kLineBreak = "\n";
inline constexpr const char* kDoubledQuote = "\"\"";
inline constexpr const char* kSingleQuote = "\"";

// ---- Localization ----
inline constexpr const char* kLanguagePreference = "Language";
inline constexpr const char* kDefaultLanguage = "Chinese"; // the first language of the game's text table
inline constexpr const char* kTableResource = "Localization";
inline constexpr const char* kLanguageMessage = "OnLanguageChanged";
inline constexpr const char* kVariantSuffix = "#phone";
inline constexpr const char* kNoLocalizationData = "Localization has no data loaded";
inline constexpr const char* kLanguageNotFound = "Localization has no column for the language ";
inline constexpr const char* kDuplicateKeyLead = "Localization key '";
inline constexpr const char* kDuplicateKeyTail = "' appears twice; the later row is kept";
inline constexpr const char* kAddKeyFailedLead = "Localization could not add '";
inline constexpr const char* kAddKeyFailedMiddle = "': ";

// ---- Utilities ----
inline constexpr const char* kSoundVolumePreference = "Sound";
inline constexpr const char* kHierarchySeparator = "/";
inline constexpr const char* kMissingObject = "Null";
inline constexpr const char* kShortPrefix = "UI";
inline constexpr const char* kLongPrefix = "OlvexEngine.";
inline constexpr const char* kMissingMethodTarget = "<null>";
inline constexpr const char* kFileSeparator = "/";
inline constexpr const char* kUnsafeFileName = "Refusing a file name outside the data folder: ";

// ---- Maths ----
inline constexpr const char* kBitSeparator = " ";
inline constexpr const char* kNoCameraForLayer = "No camera found for layer ";

// ---- Markup ----
inline constexpr const char* kStyleOn[] = {"[b]", "[i]", "[u]", "[s]", "[c]"};
inline constexpr const char* kStyleOff[] = {"[/b]", "[/i]", "[/u]", "[/s]", "[/c]"};
inline constexpr const char* kScriptOn[] = {"[sub]", "[sup]"};
inline constexpr const char* kScriptOff[] = {"[/sub]", "[/sup]", "[/url]"};
inline constexpr char16_t kLinkStart[] = u"url=";
inline constexpr const char* kColorOpen = "[";
inline constexpr const char* kColorClose = "]";
inline constexpr const char* kColorPop = "[-]";

// ---- Printer ----
// The baseline probes (the first holds ')', the second 'A') and the text that stands in for an
// empty one where a pass needs at least one character.
inline constexpr const char16_t* kBaselineProbe = u")_-";
inline constexpr const char16_t* kBaselineFallbackProbe = u"A";
inline constexpr const char16_t* kPlaceholder = u" ";

// ---- Fonts and labels ----
// Characters that end a word for the label's word queries.
inline constexpr char16_t kWordEnds[] = u" ,.\n";
// The link markup: opening tag, the bracket closing the target, and the end tag.
inline constexpr char16_t kLinkOpen[] = u"[url=";
inline constexpr char16_t kLinkTargetClose[] = u"]";
inline constexpr char16_t kLinkEnd[] = u"[/url]";
// How a slider's value is shown by a label.
inline constexpr const char* kSliderValueFormat = "F2";
inline constexpr const char* kSliderPercentSuffix = "%";
// ---- UI roots and the event system ----
inline constexpr const char* kRefreshAnchorsMessage = "RefreshAnchors";
inline constexpr const char* kNullBroadcastParameter = "Broadcast to the UI roots with a null parameter: nothing sent";
// Logged by a UI root that finds an orthographic-camera fitter on or under it (which it disables).
inline constexpr const char* kRootDisablesOrthoFit =
    "A UI root sizes its own camera: the orthographic-camera fitter under it is disabled";
inline constexpr const char* kScrollAxis = "Mouse ScrollWheel";
inline constexpr const char* kVerticalAxis = "Vertical";
inline constexpr const char* kHorizontalAxis = "Horizontal";
// The UI event messages: every sender and receiver uses these texts.
inline constexpr const char* kOnHover = "OnHover";
inline constexpr const char* kOnPress = "OnPress";
inline constexpr const char* kOnSelect = "OnSelect";
inline constexpr const char* kOnClick = "OnClick";
inline constexpr const char* kOnDoubleClick = "OnDoubleClick";
inline constexpr const char* kOnDragStart = "OnDragStart";
inline constexpr const char* kOnDrag = "OnDrag";
inline constexpr const char* kOnDragOver = "OnDragOver";
inline constexpr const char* kOnDragOut = "OnDragOut";
inline constexpr const char* kOnDragEnd = "OnDragEnd";
inline constexpr const char* kOnDrop = "OnDrop";
inline constexpr const char* kOnKey = "OnKey";
inline constexpr const char* kOnScroll = "OnScroll";
inline constexpr const char* kOnTooltip = "OnTooltip";
inline constexpr const char* kOnPressHold = "OnPressHold";
inline constexpr const char* kOnConfirm = "OnConfirm";
} // namespace UIToolkitTexts
