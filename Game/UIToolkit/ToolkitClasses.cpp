#include "Game/UIToolkit/ToolkitClasses.h"

#include "Game/UIToolkit/Core/UIPropertyLink.h"
#include "Game/UIToolkit/Core/UIDebugOverlay.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIAnimationRunner.h"
#include "Game/UIToolkit/Interaction/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/UIDragMovers.h"
#include "Game/UIToolkit/Interaction/UIEventRelays.h"
#include "Game/UIToolkit/Interaction/UIKeys.h"
#include "Game/UIToolkit/Interaction/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/UITypewriterReveal.h"
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"

// Every component and scriptable object of the kit; the records they store (sprite, glyph and
// anchor records, delegates, property paths) come with them.
void PublishToolkitClasses()
{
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
    rt::ClassOf<UIFont>();
    rt::ClassOf<UILabel>();
    rt::ClassOf<UISpriteAtlas>();
    rt::ClassOf<UISpriteFrameAnimator>();
    rt::ClassOf<UITextureWidget>();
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
}
