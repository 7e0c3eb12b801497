#pragma once
// The argument keys of every tween table, and the kind and method texts: one list for the whole
// library and for every caller. Keys are lower-case because launching lower-cases the caller's
// keys before anything reads them. Several texts are tied on purpose: a callback's target key is
// the callback key followed by kTarget, its argument key the callback key followed by
// kArgumentSuffix, and the face-axis values are the axis keys themselves.

namespace TweenKeys
{
#define OLX_TWEEN_KEY(name, text) inline constexpr char name[] = text;
OLX_TWEEN_KEY(kTweenId, "tweenid")
OLX_TWEEN_KEY(kTarget, "target")
OLX_TWEEN_KEY(kKind, "kind")
OLX_TWEEN_KEY(kMode, "mode")
OLX_TWEEN_KEY(kTweenName, "tweenname")
OLX_TWEEN_KEY(kDuration, "duration")
OLX_TWEEN_KEY(kStartDelay, "startdelay")
OLX_TWEEN_KEY(kEasing, "easing")
OLX_TWEEN_KEY(kRepeatMode, "repeatmode")
OLX_TWEEN_KEY(kColorProperty, "colorproperty")
OLX_TWEEN_KEY(kSpace, "space")
OLX_TWEEN_KEY(kLocalSpace, "localspace")
OLX_TWEEN_KEY(kRealClock, "realclock")
OLX_TWEEN_KEY(kOnBegin, "onbegin")
OLX_TWEEN_KEY(kOnStep, "onstep")
OLX_TWEEN_KEY(kOnEnd, "onend")
OLX_TWEEN_KEY(kArgumentSuffix, "argument")
OLX_TWEEN_KEY(kOnBeginTarget, "onbegintarget")
OLX_TWEEN_KEY(kOnStepTarget, "onsteptarget")
OLX_TWEEN_KEY(kOnEndTarget, "onendtarget")
OLX_TWEEN_KEY(kOnBeginArgument, "onbeginargument")
OLX_TWEEN_KEY(kOnStepArgument, "onstepargument")
OLX_TWEEN_KEY(kOnEndArgument, "onendargument")
OLX_TWEEN_KEY(kChildTween, "childtween")
OLX_TWEEN_KEY(kRecurse, "recurse")
OLX_TWEEN_KEY(kGoalPosition, "goalposition")
OLX_TWEEN_KEY(kGoalRotation, "goalrotation")
OLX_TWEEN_KEY(kGoalScale, "goalscale")
OLX_TWEEN_KEY(kAmount, "amount")
OLX_TWEEN_KEY(kAxisX, "axisx")
OLX_TWEEN_KEY(kAxisY, "axisy")
OLX_TWEEN_KEY(kAxisZ, "axisz")
OLX_TWEEN_KEY(kPace, "pace")
OLX_TWEEN_KEY(kRoute, "route")
OLX_TWEEN_KEY(kStartFromCurrent, "startfromcurrent")
OLX_TWEEN_KEY(kFaceMotion, "facemotion")
OLX_TWEEN_KEY(kFaceLead, "facelead")
OLX_TWEEN_KEY(kFaceTarget, "facetarget")
OLX_TWEEN_KEY(kFaceAxis, "faceaxis")
OLX_TWEEN_KEY(kFaceDuration, "faceduration")
OLX_TWEEN_KEY(kUpAxis, "upaxis")
OLX_TWEEN_KEY(kTint, "tint")
OLX_TWEEN_KEY(kRed, "red")
OLX_TWEEN_KEY(kGreen, "green")
OLX_TWEEN_KEY(kBlue, "blue")
OLX_TWEEN_KEY(kOpacity, "opacity")
OLX_TWEEN_KEY(kFade, "fade")
OLX_TWEEN_KEY(kLoudness, "loudness")
OLX_TWEEN_KEY(kPlaybackRate, "playbackrate")
OLX_TWEEN_KEY(kSoundSource, "soundsource")
OLX_TWEEN_KEY(kSoundClip, "soundclip")
OLX_TWEEN_KEY(kStartValue, "startvalue")
OLX_TWEEN_KEY(kEndValue, "endvalue")

// Kinds.
OLX_TWEEN_KEY(kKindNumeric, "numeric")
OLX_TWEEN_KEY(kKindRecolor, "tint")
OLX_TWEEN_KEY(kKindSound, "sound")
OLX_TWEEN_KEY(kKindTravel, "travel")
OLX_TWEEN_KEY(kKindResize, "goalscale")
OLX_TWEEN_KEY(kKindTurn, "turn")
OLX_TWEEN_KEY(kKindJitter, "jitter")
OLX_TWEEN_KEY(kKindJolt, "jolt")
OLX_TWEEN_KEY(kKindFace, "face")
OLX_TWEEN_KEY(kKindPlayOnce, "playonce")

// Methods.
OLX_TWEEN_KEY(kModeToTarget, "endvalue")
OLX_TWEEN_KEY(kModeByAmount, "byamount")
OLX_TWEEN_KEY(kModeAddAmount, "addamount")
OLX_TWEEN_KEY(kModeOnPosition, "goalposition")
OLX_TWEEN_KEY(kModeOnRotation, "goalrotation")
OLX_TWEEN_KEY(kModeOnScale, "goalscale")
OLX_TWEEN_KEY(kModeAsFloat, "asfloat")
OLX_TWEEN_KEY(kModeAsVector2, "asvector2")
OLX_TWEEN_KEY(kModeAsVector3, "asvector3")
OLX_TWEEN_KEY(kModeAsColor, "tint")
OLX_TWEEN_KEY(kModeAsRect, "asrect")
#undef OLX_TWEEN_KEY

// The tied texts, checked where they are declared.
constexpr bool SameText(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}
constexpr bool Joined(const char* whole, const char* head, const char* tail)
{
    while (*head != 0 && *head == *whole)
        ++head, ++whole;
    return *head == 0 && SameText(whole, tail);
}
static_assert(Joined(kOnBeginTarget, kOnBegin, kTarget) && Joined(kOnStepTarget, kOnStep, kTarget) &&
              Joined(kOnEndTarget, kOnEnd, kTarget));
static_assert(Joined(kOnBeginArgument, kOnBegin, kArgumentSuffix) &&
              Joined(kOnStepArgument, kOnStep, kArgumentSuffix) && Joined(kOnEndArgument, kOnEnd, kArgumentSuffix));
static_assert(SameText(kModeToTarget, kEndValue) && SameText(kKindRecolor, kTint) && SameText(kModeAsColor, kTint));
static_assert(SameText(kKindResize, kGoalScale) && SameText(kModeOnScale, kGoalScale) &&
              SameText(kModeOnPosition, kGoalPosition) && SameText(kModeOnRotation, kGoalRotation));
} // namespace TweenKeys
