/*
 * Touches the runtime class of each listed toolkit component and asset once, so that a program
 * whose own code never mentions them still contains them. The work is one flat run of
 * `rt::ClassOf` calls: there are no branches, no arguments and no state kept here, and no call
 * uses the result of another. The includes bring in the class definitions that the calls name, so
 * a new class needs its header above and its own line below. The caller runs the function once
 * during startup, before any data that stores these classes is loaded.
 */
#include "Game/UIToolkit/ToolkitClasses.h"

#include "Game/UIToolkit/Core/UIPropertyLink.h"
#include "Game/UIToolkit/Core/UIDebugOverlay.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Tweens/UIAnimationRunner.h"
#include "Game/UIToolkit/Interaction/Buttons/UIButtonEffects.h"
#include "Game/UIToolkit/Interaction/Buttons/UIButtonTint.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragMovers.h"
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/Buttons/UIEventRelays.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/UILocalizedLabel.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/UIPopupList.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIRecyclingList.h"
#include "Game/UIToolkit/Interaction/UISavedSetting.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Interaction/UISnapshotMarker.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Game/UIToolkit/Interaction/UITooltip.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Interaction/Tweens/UITypewriterReveal.h"
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetAnimator.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"

// Every component and scriptable object of the kit; the records they store (sprite, glyph and
// anchor records, delegates, property paths) come with them.
void PublishToolkitClasses()
{
    // The returned class is dropped on purpose, since the call matters only for its effect. Naming
    // the type as a template argument is what ties the class to this function, even when nothing
    // else in the program refers to it.
    rt::ClassOf<UIPropertyLink>();
    rt::ClassOf<UIUnscaledTime>();
    rt::ClassOf<UIDebugOverlay>();
    rt::ClassOf<UICamera>();
    rt::ClassOf<UIInputHook>();
    rt::ClassOf<UIDrawCall>();
    rt::ClassOf<UIPanel>();
    rt::ClassOf<UIPanelSpring>();
    rt::ClassOf<UIRootScaler>();
    rt::ClassOf<UIAtlasSprite>();
    // One line serves every font asset. A font that forwards to a replacement holds a reference to
    // another `UIFont`, so a whole replacement chain is built from this one class.
    rt::ClassOf<UIFont>();
    rt::ClassOf<UILabel>();
    rt::ClassOf<UISpriteAtlas>();
    rt::ClassOf<UISpriteFrameAnimator>();
    rt::ClassOf<UISpriteAssetWidget>();
    rt::ClassOf<UISpriteAssetAnimator>();
    rt::ClassOf<UITextureWidget>();
    // Lines go by class, not by header: this one and the next three all come from `UIScreenFit.h`.
    // The `UIFitReference` struct in that header has no line, because it is a plain value without
    // `OLX_CLASS` and no scene can store it as a component.
    rt::ClassOf<UIScreenAnchor>();
    rt::ClassOf<UIStretchFit>();
    rt::ClassOf<UIOrthoCameraFit>();
    rt::ClassOf<UIViewportFit>();
    rt::ClassOf<UIDragMover>();
    rt::ClassOf<UIResizeHandle>();
    rt::ClassOf<UIPannableCamera>();
    rt::ClassOf<UICameraDragRelay>();
    rt::ClassOf<UIDraggableItem>();
    rt::ClassOf<UIDropTarget>();
    rt::ClassOf<UIDropSurface>();
    rt::ClassOf<UIKeyFocusNav>();
    rt::ClassOf<UILegacyKeyButton>();
    rt::ClassOf<UIKeyShortcut>();
    rt::ClassOf<UIEventDelegateTrigger>();
    rt::ClassOf<UILegacyEventForwarder>();
    rt::ClassOf<UILegacyMessageButton>();
    rt::ClassOf<UIAnimationRunner>();
    rt::ClassOf<UIAnimationTrigger>();
    rt::ClassOf<UISoundTrigger>();
    rt::ClassOf<UITweenTrigger>();
    rt::ClassOf<UITypewriterReveal>();
    // Buttons, fields, meters, lists, toggles and tweeners, so scenes and prefabs can hold them.
    rt::ClassOf<UIButtonNudge>();
    rt::ClassOf<UIButtonTurn>();
    rt::ClassOf<UIButtonZoom>();
    rt::ClassOf<UIButtonActivator>();
    rt::ClassOf<UIButtonTint>();
    rt::ClassOf<UIClickButton>();
    rt::ClassOf<UISpriteStateButton>();
    rt::ClassOf<UIAlphaDriver>();
    rt::ClassOf<UIColorDriver>();
    rt::ClassOf<UISizeDriver>();
    rt::ClassOf<UIPositionSpring>();
    rt::ClassOf<UIInput>();
    rt::ClassOf<UIInputGuiRelay>();
    rt::ClassOf<UIGridLayout>();
    rt::ClassOf<UITableLayout>();
    rt::ClassOf<UILocalizedLabel>();
    rt::ClassOf<UIPopupList>();
    // Data names the concrete class it stores, so classes that look alike are still listed one by
    // one, and a line for one meter does not stand in for another.
    rt::ClassOf<UIProgressMeter>();
    rt::ClassOf<UISliderMeter>();
    rt::ClassOf<UIScrollIndicator>();
    rt::ClassOf<UIVolumeSlider>();
    rt::ClassOf<UIRecyclingList>();
    rt::ClassOf<UISavedSetting>();
    rt::ClassOf<UILanguageDropdown>();
    rt::ClassOf<UIScrollArea>();
    rt::ClassOf<UIScrollDragRelay>();
    rt::ClassOf<UIScrollSnapToChild>();
    rt::ClassOf<UIScrollSnapOnTap>();
    rt::ClassOf<UIScrollingTextList>();
    rt::ClassOf<UISnapshotMarker>();
    rt::ClassOf<UIToggleSwitch>();
    rt::ClassOf<UIToggleComponentLink>();
    rt::ClassOf<UIToggleObjectLink>();
    rt::ClassOf<UITooltip>();
    // The tweeners are split into one class per animated property. A further tweener therefore
    // needs a line of its own here, or a scene that holds it would depend on some other code
    // happening to bring the class in.
    rt::ClassOf<UIAlphaTween>();
    rt::ClassOf<UIColorTween>();
    rt::ClassOf<UIFieldOfViewTween>();
    rt::ClassOf<UIOrthoSizeTween>();
    rt::ClassOf<UIHeightTween>();
    rt::ClassOf<UIWidthTween>();
    rt::ClassOf<UIPositionTween>();
    rt::ClassOf<UIRotationTween>();
    rt::ClassOf<UIScaleTween>();
    rt::ClassOf<UITransformTween>();
    rt::ClassOf<UIVolumeTween>();
}
