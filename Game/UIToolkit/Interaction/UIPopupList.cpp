/*
 * Keeps a list of text items with one selected, and builds a temporary drop-down of sprites and
 * labels to choose from. An opening event leads to Show, which lays out the rows, hooks their
 * pointer events back to this object and starts a coroutine watching the selection. Pointer and
 * key events go through Highlight and Select, and Select reaches the listeners through set_value
 * and TriggerCallbacks. Close, called by an item click, Escape, a lost selection or a second Show,
 * tears the drop-down down. The items and itemData lists are parallel, and the highlighted label
 * and row labels matter only while the list is open.
 */
#include "Game/UIToolkit/Interaction/UIPopupList.h"

#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <algorithm>
#include <cmath>
#include <string>

// Sections: properties and items; callbacks; Show; highlight and selection; animation; Close and
// coroutines; messages; registration.

namespace
{
namespace IT = UIInteractionTexts;
using OlvexEngine::Color;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

float Round(float v) { return float(UIMathUtil::RoundEven(v)); }

bool SameText(const rt::Ref<rt::String>& a, const rt::Ref<rt::String>& b) { return rt::StringEquals(a.get(), b.get()); }
} // namespace

// ---- [Properties and items] ----

void UIPopupList::ctor()
{
    fontSize = 16;
    placement = Auto;
    alignment = UILabel::Left;
    // Created up front because later code reads the counts of these lists without a null check.
    items = TextList::Make();
    itemData = DataList::Make();
    margin = Vector2(4, 4);
    textColor = Color(1, 1, 1, 1);
    backgroundColor = Color(1, 1, 1, 1);
    highlightColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1);
    isAnimated = true;
    openOn = Click;
    onChange = rt::New<EventDelegate::List>();
    itemLabels = LabelList::Make();
    legacyFunctionName = rt::NewStringUtf8(IT::kPopupLegacyMethod);
}

// The engine font wins over the bitmap font, and the legacy font is a last resort for objects
// OnEnable has not yet converted.
rt::Ref<rt::Object> UIPopupList::get_anyFont()
{
    if (Alive(engineFont.get()))
        return engineFont;
    if (Alive(bitmapFont.get()))
        return bitmapFont;
    return legacyFont;
}

// Leaves exactly one of the three font fields set. Null or an object of another type changes
// nothing.
void UIPopupList::set_anyFont(rt::Ref<rt::Object> value)
{
    if (!value)
        return;
    if (auto* font = rt::As<OlvexEngine::Font>(value.get()))
    {
        engineFont = rt::Ref<OlvexEngine::Font>(font);
        bitmapFont = nullptr;
        legacyFont = nullptr;
    }
    else if (auto* kit = rt::As<UIFont>(value.get()))
    {
        bitmapFont = rt::Ref<UIFont>(kit);
        engineFont = nullptr;
        legacyFont = nullptr;
    }
}

// The text is not checked against the items, and setting the same text again notifies again. Null
// clears the selection silently.
void UIPopupList::set_value(rt::Ref<rt::String> value)
{
    selectedItem = value;
    if (value)
        TriggerCallbacks();
}

// Goes by the first item with the selected text, so duplicates share the first one's data. The
// upper bound covers items that were filled in without matching data.
rt::Ref<rt::Object> UIPopupList::get_selectedData()
{
    const int32_t index = items->IndexOf(selectedItem);
    return index >= 0 && index < itemData->count ? itemData->GetAt(index) : nullptr;
}

// The legacy font does not count, so a list that has only that one cannot open until OnEnable has
// moved it.
bool UIPopupList::get_hasFont() { return Alive(bitmapFont.get()) || Alive(engineFont.get()); }

// Multiplied by get_activeFontScale this gives fontSize for either kind of font. With fontSize 30
// and a bitmap font of default size 20 the pair is 20 and 1.5; with an engine font it is 30 and 1.
int32_t UIPopupList::get_activeFontSize()
{
    return Alive(engineFont.get()) || !Alive(bitmapFont.get()) ? fontSize : bitmapFont->GetDefaultSize();
}

float UIPopupList::get_activeFontScale()
{
    if (Alive(engineFont.get()) || !Alive(bitmapFont.get()))
        return 1.0f;
    return float(fontSize) / float(bitmapFont->GetDefaultSize());
}

void UIPopupList::Clear()
{
    items->Clear();
    itemData->Clear();
}

// Both lists grow together, with null data holding the place, because lookups and removals use one
// index for both.
void UIPopupList::AddItem(rt::Ref<rt::String> text, rt::Ref<rt::Object> data)
{
    items->Add(text);
    itemData->Add(data);
}

// Takes out the first match only. The selected text is left as it is until the next Show drops it
// if it is no longer among the items.
void UIPopupList::RemoveItem(rt::Ref<rt::String> text)
{
    const int32_t index = items->IndexOf(text);
    if (index < 0)
        return;
    items->RemoveAt(index);
    itemData->RemoveAt(index);
}

void UIPopupList::RemoveItemByData(rt::Ref<rt::Object> data)
{
    const int32_t index = itemData->IndexOf(data);
    if (index < 0)
        return;
    items->RemoveAt(index);
    itemData->RemoveAt(index);
}

// ---- [Callbacks] ----

void UIPopupList::TriggerCallbacks()
{
    // A listener that sets this list's value from inside its callback changes the selection but
    // does not start a second round.
    if (current.get() == this)
        return;
    // Another list may be notifying when this one starts, so the earlier value is put back at the
    // end, also when a listener throws.
    rt::Ref<UIPopupList> previous = current;
    current = rt::Ref<UIPopupList>(this);
    try
    {
        if (legacySelectionHandler)
            legacySelectionHandler->Invoke(selectedItem);
        // The message to the older receiver is a fallback, sent when onChange has nothing to run;
        // the handler above is called in either case.
        if (EventDelegate::AnyRunnable(onChange.get()))
            EventDelegate::RunAll(onChange.get());
        else if (Alive(legacyReceiver.get()) && !sys::Str::IsNullOrEmpty(legacyFunctionName))
            legacyReceiver->SendMessage(legacyFunctionName, selectedItem,
                                        OlvexEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        current = previous;
        throw;
    }
    current = previous;
}

// ---- [Show] ----

void UIPopupList::Show()
{
    // An already open list lands here too, so asking to show it a second time closes it.
    if (!get_enabled() || !UITools::GetActive(get_gameObject().get()) || Alive(dropDown.get()) || !Alive(atlas.get()) ||
        !get_hasFont() || items->count == 0)
    {
        Close();
        return;
    }
    itemLabels->Clear();
    rt::Ref<OlvexEngine::Transform> own = get_transform();
    if (!Alive(panel.get()))
        panel = UIPanel::FindForTransform(own.get());
    if (!Alive(panel.get()))
        return;
    // Switches the key navigation component off so that the arrow keys move through the rows;
    // Close switches it back on.
    set_handlesOwnKeys(true);

    rt::Ref<OlvexEngine::Transform> parent = own->get_parent();
    dropDown = rt::New<GameObject>(rt::NewStringUtf8(IT::kPopupDropDownName));
    dropDown->set_layer(get_gameObject()->get_layer());
    rt::Ref<OlvexEngine::Transform> t = dropDown->get_transform();
    // A sibling of this object, so that the widget bounds taken below in the parent's space can
    // serve directly as its local position.
    t->set_parent(parent);

    rt::Ref<rt::String> closer = rt::NewStringUtf8(IT::kPopupCloseCoroutine);
    // A watcher left from an earlier opening must stop before selectionObject changes, or it could
    // compare against the wrong object and close the new list.
    StopCoroutine(closer);
    rt::Ref<GameObject> selected = UICamera::GetSelection();
    // The watcher needs an object to compare with, so with nothing selected the list selects
    // itself.
    if (!Alive(selected.get()))
    {
        selectionObject = get_gameObject();
        UICamera::SetSelectedObject(selectionObject);
    }
    else
        selectionObject = selected;

    Vector3 min, max, anchor;
    // A manual opening while something else is selected appears at the pointer: screen point to
    // world, then to the parent's local space. The owner area shrinks to that one point, so it
    // adds nothing to the list's width.
    if (openOn == Manual && selectionObject.get() != get_gameObject().get())
    {
        Vector3 point(UICamera::lastPointerPosition.x, UICamera::lastPointerPosition.y, 0.0f);
        rt::Ref<OlvexEngine::Camera> camera = panel->GetAnchorCamera();
        if (Alive(camera.get()))
            point = camera->ScreenToWorldPoint(point);
        if (Alive(parent.get()))
            point = parent->InverseTransformPoint(point);
        min = max = point;
        t->set_localPosition(point);
        anchor = t->get_position();
    }
    else
    {
        const OlvexEngine::Bounds bounds = UIWidgetMath::LocalWidgetBounds(parent.get(), own.get(), false, false);
        min = bounds.get_min();
        max = bounds.get_max();
        // The bottom left corner of the owner: rows are placed at negative y, so the list hangs
        // down from here.
        t->set_localPosition(min);
        anchor = own->get_position();
    }
    StartCoroutine(closer);
    t->set_localRotation(OlvexEngine::Quaternion::Identity());
    t->set_localScale(Vector3(1, 1, 1));

    rt::Ref<GameObject> panelObject = panel->get_gameObject();
    background = UITools::AddAtlasSprite(dropDown, atlas, backgroundSprite);
    background->SetPivot(UIWidgetBase::TopLeft);
    background->SetDepth(UITools::NextFreeDepth(panelObject.get()));
    background->SetColor(backgroundColor);
    const OlvexEngine::Vector4 border = background->GetBorder();
    const float bx = border.x;
    const float by = border.y;
    backgroundBorder = by;
    // Raised by its top border so that the border overlaps the owner's lower edge and the rows
    // start from y 0.
    background->get_transform()->set_localPosition(Vector3(0, by, 0));

    highlight = UITools::AddAtlasSprite(dropDown, atlas, highlightSprite);
    highlight->SetPivot(UIWidgetBase::TopLeft);
    // Asked for again now that the background has its depth, so that the highlight is drawn over
    // it.
    highlight->SetDepth(UITools::NextFreeDepth(panelObject.get()));
    highlight->SetColor(highlightColor);
    rt::Ref<UISpriteInfo> highlightRecord = atlas->GetSprite(highlightSprite);
    if (!highlightRecord)
        return; // the list stays open with its background and highlight only

    const float labelHeight = float(get_activeFontSize()) * get_activeFontScale();
    float x = 0.0f;
    // With font size 16, margin 4 and three items the rows sit at -4, -24 and -44, and y ends at
    // -64.
    float y = -margin.y;
    // A selection that has left the items is forgotten without telling the listeners.
    if (!items->Contains(selectedItem))
        selectedItem = nullptr;
    rt::Ref<LabelList> made = LabelList::Make();
    for (int32_t i = 0; i < items->count; ++i)
    {
        rt::Ref<rt::String> s = items->GetAt(i);
        rt::Ref<UILabel> label = UITools::AddWidgetChild<UILabel>(dropDown);
        label->get_gameObject()->set_name(rt::NewStringUtf8(std::to_string(i)));
        label->SetPivot(UIWidgetBase::TopLeft);
        label->SetBitmapFont(bitmapFont);
        label->SetEngineFont(engineFont);
        label->SetFontSize(fontSize);
        label->SetFontStyle(fontStyle);
        label->SetText(isLocalized ? Localization::Get(s) : s);
        label->SetColor(textColor);
        label->get_transform()->set_localPosition(Vector3(bx + margin.x - label->GetPivotOffset().x, y, -1.0f));
        // Sized to its text for now, so that the measuring below gives the natural width; the
        // common width is set after the loop.
        label->SetOverflowMethod(UILabel::ResizeToText);
        label->SetAlignment(alignment);
        made->Add(label);
        x = std::max(x, label->GetMeasuredSize().x);
        rt::Ref<UIInputHook> hook = UIInputHook::GetOrAdd(label->get_gameObject());
        hook->hoverHandler = rt::Bind(this, &UIPopupList::OnItemHover);
        hook->pressHandler = rt::Bind(this, &UIPopupList::OnItemPress);
        hook->clickHandler = rt::Bind(this, &UIPopupList::OnItemClick);
        // Holds the raw item, not the translated text, because Select reads the new value back
        // from here.
        hook->userData = s;
        // Comes after the label is positioned, since the highlight is placed from it. With nothing
        // selected the first row is highlighted, without becoming the value.
        if (SameText(selectedItem, s) || (i == 0 && sys::Str::IsNullOrEmpty(selectedItem)))
            Highlight(label, true);
        itemLabels->Add(label);
        y = y - labelHeight - margin.y;
    }

    // Makes the list at least as wide as its owner. For an owner of 200, scale 1, border 5 and
    // margin 4 the minimum is 182, and adding 18 back further down gives a background of 200.
    x = std::max(x, (max.x - min.x) * get_activeFontScale() - 2.0f * (bx + margin.x));
    // Labels hang from their top left corner, so the box centre lies half a row below it. The box
    // is one margin taller than the text: rows 20 apart get boxes 20 high and leave no gap for the
    // pointer.
    const Vector3 center(x / 2.0f, -labelHeight / 2.0f, 0.0f);
    const Vector3 size(x, labelHeight + margin.y, 1.0f);
    for (int32_t i = 0; i < made->count; ++i)
    {
        rt::Ref<UILabel> label = made->GetAt(i);
        rt::Ref<GameObject> go = label->get_gameObject();
        UITools::EnsureWidgetCollider(go);
        // Turned off so that the label does not refit the box that is set by hand below.
        label->fitColliderToRect = false;
        if (rt::Ref<OlvexEngine::BoxCollider> box = go->GetComponent<OlvexEngine::BoxCollider>(); Alive(box.get()))
        {
            box->set_center(Vector3(center.x, center.y, box->get_center().z));
            box->set_size(size);
        }
    }

    const int32_t labelWidth = UIMathUtil::RoundEven(x);
    x = x + 2.0f * (bx + margin.x);
    // Continuing the example with border 5, y goes from -64 to -69 and the height is 5 + 69 = 74:
    // three rows of 16, four margins of 4 and two borders.
    y = y - by;
    background->SetWidth(UIMathUtil::RoundEven(x));
    background->SetHeight(UIMathUtil::RoundEven(by - y));
    for (int32_t i = 0; i < made->count; ++i)
    {
        made->GetAt(i)->SetOverflowMethod(UILabel::ShrinkContent);
        made->GetAt(i)->SetWidth(labelWidth);
    }
    // The highlight extends past the row by its own border on both sides: with pixel size 1 and a
    // left border of 3, a row of 182 gets 188. GetHighlightPosition moves it left by the same 3.
    const float s2 = 2.0f * atlas->GetPixelSize();
    highlight->SetWidth(UIMathUtil::RoundEven(x - 2.0f * (bx + margin.x) + s2 * float(highlightRecord->borderLeft)));
    highlight->SetHeight(UIMathUtil::RoundEven(labelHeight + s2 * float(highlightRecord->borderTop)));

    bool placeAbove = placement == Above;
    if (placement == Auto)
    {
        rt::Ref<UICamera> uiCamera = UICamera::CameraForLayer(selectionObject->get_layer());
        rt::Ref<OlvexEngine::Camera> camera = Alive(uiCamera.get()) ? uiCamera->GetCamera() : nullptr;
        // An owner in the lower half of the view opens its list upward. If no camera is found,
        // Auto opens downward.
        if (Alive(camera.get()))
            placeAbove = camera->WorldToViewportPoint(anchor).y < 0.5f;
    }
    if (isAnimated)
    {
        // The animations take the present positions as their goals, so they start after the
        // layout. They are local to the drop-down and are not disturbed when it is moved below.
        const float bottom = y + labelHeight;
        Animate(highlight, placeAbove, bottom);
        for (int32_t i = 0; i < made->count; ++i)
            Animate(made->GetAt(i), placeAbove, bottom);
        AnimateColor(background);
        AnimateScale(background, placeAbove);
    }
    // Puts the lower border over the owner's top edge. With max.y 20, y -69 and border 5 the
    // origin is 84, the background's top 89 and its bottom 15, which is 5 below that edge.
    if (placeAbove)
        t->set_localPosition(Vector3(min.x, max.y - y - by, min.z));
    const Vector3 p = t->get_localPosition();
    const float w = float(background->GetWidth());
    const float h = float(background->GetHeight());
    // The rectangle runs down from the origin, hence the minus on the height. The offset is
    // applied before rounding so that the final position is in whole units.
    const Vector3 offset = panel->ComputeConstrainOffset(Vector2(p.x, p.y), Vector2(p.x + w, p.y - h));
    const Vector3 placed = p + offset;
    t->set_localPosition(Vector3(Round(placed.x), Round(placed.y), placed.z));
}

// ---- [Highlight and selection] ----

Vector3 UIPopupList::GetHighlightPosition()
{
    // A zero vector stands for "no position" when the label, highlight or sprite record is absent.
    if (!Alive(highlightedLabel.get()) || !Alive(highlight.get()))
        return Vector3(0, 0, 0);
    rt::Ref<UISpriteInfo> record = Alive(atlas.get()) ? atlas->GetSprite(highlightSprite) : nullptr;
    if (!record)
        return Vector3(0, 0, 0);
    const float k = atlas->GetPixelSize();
    // Labels lie at z -1, so adding 1 puts the highlight at z 0, behind the text.
    return highlightedLabel->get_transform()->get_localPosition() +
           Vector3(-k * float(record->borderLeft), k * float(record->borderTop), 1.0f);
}

void UIPopupList::Highlight(rt::Ref<UILabel> label, bool instant)
{
    if (!Alive(highlight.get()))
        return;
    // Set before the position is computed, because GetHighlightPosition reads it; OnKey also takes
    // its starting row from it.
    highlightedLabel = label;
    if (!Alive(atlas.get()) || !atlas->GetSprite(highlightSprite))
        return;
    const Vector3 position = GetHighlightPosition();
    if (instant || !isAnimated)
    {
        highlight->get_transform()->set_localPosition(position);
        return;
    }
    UIPositionTween::TweenTo(highlight->get_gameObject(), kHighlightTime, position)->easing = UITweenBase::EaseOut;
    // One following coroutine is enough: it reads highlightedLabel afresh, so a later change of
    // row needs no second one.
    if (!highlightTweening)
    {
        highlightTweening = true;
        StartCoroutine(rt::NewStringUtf8(IT::kPopupHighlightCoroutine));
    }
}

bool UIPopupList::get_handlesOwnKeys()
{
    rt::Ref<UIKeyFocusNav> nav = get_gameObject()->GetComponent<UIKeyFocusNav>();
    // True also when the object has no navigation component; the setter then has nothing to
    // switch.
    return !Alive(nav.get()) || !nav->get_enabled();
}

void UIPopupList::set_handlesOwnKeys(bool value)
{
    if (rt::Ref<UIKeyFocusNav> nav = get_gameObject()->GetComponent<UIKeyFocusNav>(); Alive(nav.get()))
        nav->set_enabled(!value);
}

void UIPopupList::Select(rt::Ref<UILabel> label, bool instant)
{
    Highlight(label, instant);
    rt::Ref<UIInputHook> hook = Alive(label.get()) ? label->get_gameObject()->GetComponent<UIInputHook>() : nullptr;
    rt::Ref<rt::String> text = Alive(hook.get()) ? rt::Ref<rt::String>(rt::As<rt::String>(hook->userData.get())) : nullptr;
    // A label without item text clears the selection and notifies nobody. Selecting does not close
    // the list.
    if (text)
        set_value(text);
    else
        selectedItem = nullptr;
    // A selection sounds as a click on the list would: its click sounds, each at its own volume.
    rt::Ref<rt::Array<rt::Ref<UISoundTrigger>>> sounds = get_gameObject()->GetComponents<UISoundTrigger>();
    for (int32_t i = 0; sounds && i < sounds->Length(); ++i)
        if (UISoundTrigger* sound = (*sounds)[i].get(); Alive(sound) && sound->trigger == UISoundTrigger::Click)
            UITools::PlayClip(sound->clip, sound->volume, 1.0f);
}

rt::Enumerator UIPopupList::UpdateHighlightTween()
{
    // The label may itself still be sliding into place, so the tween's goal is renewed each frame.
    // The loop ends when the tween stops or Close clears the highlight.
    while (Alive(highlight.get()) && Alive(highlightedLabel.get()))
    {
        rt::Ref<UIPositionTween> tween = highlight->get_gameObject()->GetComponent<UIPositionTween>();
        if (!Alive(tween.get()) || !tween->get_enabled())
            break;
        tween->endValue = GetHighlightPosition();
        co_yield nullptr;
    }
    highlightTweening = false;
}

// ---- [Animation] ----

void UIPopupList::AnimateColor(rt::Ref<UIWidgetBase> widget)
{
    // The colour is read before the alpha is zeroed, because it is the goal of the fade.
    const Color colour = widget->GetColor();
    widget->SetColor(Color(colour.r, colour.g, colour.b, 0.0f));
    UIColorTween::TweenTo(widget->get_gameObject(), kAnimationTime, colour)->easing = UITweenBase::EaseOut;
}

void UIPopupList::AnimatePosition(rt::Ref<UIWidgetBase> widget, bool placeAbove, float bottom)
{
    rt::Ref<OlvexEngine::Transform> t = widget->get_transform();
    const Vector3 target = t->get_localPosition();
    // Rows slide out from the edge nearest the owner: from 0 when opening downward, from the
    // lowest row's height when opening upward.
    t->set_localPosition(Vector3(target.x, placeAbove ? bottom : 0.0f, target.z));
    UIPositionTween::TweenTo(widget->get_gameObject(), kAnimationTime, target)->easing = UITweenBase::EaseOut;
}

void UIPopupList::AnimateScale(rt::Ref<UIWidgetBase> widget, bool placeAbove)
{
    rt::Ref<OlvexEngine::Transform> t = widget->get_transform();
    const float height = float(widget->GetHeight());
    // The background starts one row high. With font size 16, border 5 and full height 74 that is
    // 26, a scale of about 0.35.
    const float m = float(get_activeFontSize()) * get_activeFontScale() + 2.0f * backgroundBorder;
    t->set_localScale(Vector3(1.0f, m / height, 1.0f));
    UIScaleTween::TweenTo(widget->get_gameObject(), kAnimationTime, Vector3(1, 1, 1))->easing = UITweenBase::EaseOut;
    if (!placeAbove)
        return;
    const Vector3 p = t->get_localPosition();
    // Scaling works from the top left, so an upward list starts lower to keep its bottom edge
    // still: 74 - 26 = 48 down, where a height of 26 ends at the same 74.
    t->set_localPosition(Vector3(p.x, p.y - height + m, p.z));
    UIPositionTween::TweenTo(widget->get_gameObject(), kAnimationTime, p)->easing = UITweenBase::EaseOut;
}

void UIPopupList::Animate(rt::Ref<UIWidgetBase> widget, bool placeAbove, float bottom)
{
    AnimateColor(widget);
    AnimatePosition(widget, placeAbove, bottom);
}

// ---- [Close and coroutines] ----

void UIPopupList::Close()
{
    // Stopped even when nothing is open, so no watcher outlives the reset of selectionObject.
    StopCoroutine(rt::NewStringUtf8(IT::kPopupCloseCoroutine));
    selectionObject = nullptr;
    if (!Alive(dropDown.get()))
        return;
    itemLabels->Clear();
    set_handlesOwnKeys(false);
    if (isAnimated)
    {
        rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = dropDown->GetComponentsInChildren<UIWidgetBase>();
        for (int32_t i = 0; widgets && i < widgets->Length(); ++i)
        {
            rt::Ref<UIWidgetBase> w = (*widgets)[i];
            const Color c = w->GetColor();
            UIColorTween::TweenTo(w->get_gameObject(), kAnimationTime, Color(c.r, c.g, c.b, 0.0f))->easing =
                UITweenBase::EaseOut;
        }
        // The rows stay visible while they fade, so their colliders go off at once to keep them
        // from being picked; the object is destroyed when the fade time is over.
        rt::Ref<rt::Array<rt::Ref<OlvexEngine::Collider>>> colliders =
            dropDown->GetComponentsInChildren<OlvexEngine::Collider>();
        for (int32_t i = 0; colliders && i < colliders->Length(); ++i)
            (*colliders)[i]->set_enabled(false);
        OlvexEngine::Object::Destroy(dropDown, kAnimationTime);
    }
    else
        OlvexEngine::Object::Destroy(dropDown);
    // Cleared without waiting for the fade, so a new Show can build its own list while the old one
    // disappears.
    background = nullptr;
    highlight = nullptr;
    dropDown = nullptr;
}

rt::Enumerator UIPopupList::CloseWhenDeselected()
{
    // One frame passes before the first comparison, which gives the selection time to settle after
    // opening.
    co_yield nullptr;
    while (true)
    {
        if (UICamera::GetSelection().get() != selectionObject.get())
        {
            Close();
            co_return;
        }
        co_yield nullptr;
    }
}

// ---- [Messages] ----

void UIPopupList::OnEnable()
{
    // With runnable callbacks present the older receiver is dropped for good.
    if (EventDelegate::AnyRunnable(onChange.get()))
    {
        legacyReceiver = nullptr;
        legacyFunctionName = nullptr;
    }
    if (Alive(legacyFont.get()))
    {
        // A dynamic legacy font replaces the engine font, while a fixed one is taken over only if
        // no bitmap font is set.
        if (legacyFont->IsDynamic())
        {
            engineFont = legacyFont->GetDynamicFont();
            fontStyle = legacyFont->GetDynamicFontStyle();
            usesEngineFont = true;
        }
        else if (!Alive(bitmapFont.get()))
        {
            bitmapFont = legacyFont;
            usesEngineFont = false;
        }
        legacyFont = nullptr;
    }
    // Turns an old scale into a size: default size 20 and scale 1.5 give 30. Zeroing it keeps the
    // next enable from converting again. It has to precede the step below, which may clear the
    // bitmap font.
    if (legacyTextScale != 0.0f)
    {
        fontSize = Alive(bitmapFont.get())
                       ? UIMathUtil::RoundEven(float(bitmapFont->GetDefaultSize()) * legacyTextScale)
                       : 16;
        legacyTextScale = 0.0f;
    }
    if (!Alive(engineFont.get()) && Alive(bitmapFont.get()) && bitmapFont->IsDynamic())
    {
        engineFont = bitmapFont->GetDynamicFont();
        bitmapFont = nullptr;
    }
}

void UIPopupList::OnValidate()
{
    rt::Ref<OlvexEngine::Font> f = engineFont;
    rt::Ref<UIFont> b = bitmapFont;
    engineFont = nullptr;
    bitmapFont = nullptr;
    // Only one font survives. If both are set, usesEngineFont tells which kind was there before,
    // and the other, newly assigned one wins.
    if (Alive(f.get()) && (!Alive(b.get()) || !usesEngineFont))
    {
        engineFont = f;
        usesEngineFont = true;
    }
    else if (Alive(b.get()))
    {
        if (b->IsDynamic())
        {
            engineFont = b->GetDynamicFont();
            fontStyle = b->GetDynamicFontStyle();
            fontSize = b->GetDefaultSize();
            usesEngineFont = true;
        }
        else
        {
            bitmapFont = b;
            usesEngineFont = false;
        }
    }
    else
    {
        engineFont = f;
        usesEngineFont = true;
    }
}

void UIPopupList::Start()
{
    // Connected before the callbacks below, so the label also receives the starting selection.
    if (Alive(legacyTextLabel.get()))
    {
        EventDelegate::Add(onChange.get(),
                           rt::Ref<EventDelegate::VoidHandler>(rt::Bind(legacyTextLabel.get(), &UILabel::ShowPopupSelection)));
        legacyTextLabel = nullptr;
    }
    if (!OlvexEngine::Application::get_isPlaying())
        return;
    // Listeners learn the starting value once in play: the selected item, or the first item when
    // none is selected.
    if (sys::Str::IsNullOrEmpty(selectedItem) && items->count > 0)
    {
        selectedItem = items->GetAt(0);
        if (selectedItem)
            TriggerCallbacks();
    }
    else if (selectedItem)
        TriggerCallbacks();
}

void UIPopupList::OnClick()
{
    if (openOn == DoubleClick || openOn == Manual)
        return;
    // Pointer id -2 is what a RightClick list waits for; other pointers do not open it.
    if (openOn == RightClick && UICamera::pointerId != -2)
        return;
    Show();
}

void UIPopupList::OnDoubleClick()
{
    if (openOn == DoubleClick)
        Show();
}

void UIPopupList::OnSelect(bool isSelected)
{
    if (!isSelected)
        Close();
}

void UIPopupList::OnKey(int32_t key)
{
    if (!get_enabled() || !UITools::GetActive(get_gameObject().get()) || !get_handlesOwnKeys())
        return;
    int32_t index = itemLabels->IndexOf(highlightedLabel);
    if (key == kKeyEscape)
    {
        Close();
        return;
    }
    // With no highlighted row the first counts as current, so Down goes to the second and Up does
    // nothing. The ends do not wrap, and a closed list has no labels to move through.
    if (index == -1)
        index = 0;
    if (key == kKeyDown && index + 1 < itemLabels->count)
        Select(itemLabels->GetAt(index + 1), false);
    else if (key == kKeyUp && index > 0)
        Select(itemLabels->GetAt(index - 1), false);
}

void UIPopupList::OnLanguageChanged()
{
    // The value is the untranslated item and stays the same; notifying again lets listeners fetch
    // its new translation.
    if (isLocalized)
        TriggerCallbacks();
}

void UIPopupList::OnItemHover(rt::Ref<GameObject> go, bool isOver)
{
    if (isOver && Alive(go.get()))
        Highlight(go->GetComponent<UILabel>(), false);
}

// The value changes on the press itself, and the click that follows merely closes the list.
void UIPopupList::OnItemPress(rt::Ref<GameObject> go, bool isPressed)
{
    if (isPressed && Alive(go.get()))
        Select(go->GetComponent<UILabel>(), true);
}

void UIPopupList::OnItemClick(rt::Ref<GameObject>) { Close(); }

// ---- [Registration] ----

OLX_REGISTER(UIPopupList, "", rt::kGameImageName)
{
    c.field("atlas", &UIPopupList::atlas, rt::Public);
    c.field("bitmapFont", &UIPopupList::bitmapFont, rt::Public);
    c.field("engineFont", &UIPopupList::engineFont, rt::Public);
    c.field("fontSize", &UIPopupList::fontSize, rt::Public);
    c.field("fontStyle", &UIPopupList::fontStyle, rt::Public);
    c.field("backgroundSprite", &UIPopupList::backgroundSprite, rt::Public);
    c.field("highlightSprite", &UIPopupList::highlightSprite, rt::Public);
    c.field("placement", &UIPopupList::placement, rt::Public);
    c.field("alignment", &UIPopupList::alignment, rt::Public);
    c.field("items", &UIPopupList::items, rt::Public);
    c.field("itemData", &UIPopupList::itemData, rt::Public);
    c.field("margin", &UIPopupList::margin, rt::Public);
    c.field("textColor", &UIPopupList::textColor, rt::Public);
    c.field("backgroundColor", &UIPopupList::backgroundColor, rt::Public);
    c.field("highlightColor", &UIPopupList::highlightColor, rt::Public);
    c.field("isAnimated", &UIPopupList::isAnimated, rt::Public);
    c.field("isLocalized", &UIPopupList::isLocalized, rt::Public);
    c.field("openOn", &UIPopupList::openOn, rt::Public);
    c.field("onChange", &UIPopupList::onChange, rt::Public);
    c.field("selectedItem", &UIPopupList::selectedItem);
    c.field("panel", &UIPopupList::panel);
    c.field("dropDown", &UIPopupList::dropDown);
    c.field("background", &UIPopupList::background);
    c.field("highlight", &UIPopupList::highlight);
    c.field("highlightedLabel", &UIPopupList::highlightedLabel);
    c.field("itemLabels", &UIPopupList::itemLabels);
    c.field("backgroundBorder", &UIPopupList::backgroundBorder);
    c.field("legacyReceiver", &UIPopupList::legacyReceiver);
    c.field("legacyFunctionName", &UIPopupList::legacyFunctionName);
    c.field("legacyTextScale", &UIPopupList::legacyTextScale);
    c.field("legacyFont", &UIPopupList::legacyFont);
    c.field("legacyTextLabel", &UIPopupList::legacyTextLabel);
    c.field("usesEngineFont", &UIPopupList::usesEngineFont);
    c.ctor(&UIPopupList::ctor);
    c.method("OnEnable", &UIPopupList::OnEnable);
    c.method("OnValidate", &UIPopupList::OnValidate);
    c.method("Start", &UIPopupList::Start);
    c.method("OnDisable", &UIPopupList::OnDisable);
    c.method("OnClick", &UIPopupList::OnClick);
    c.method("OnDoubleClick", &UIPopupList::OnDoubleClick);
    c.method("OnSelect", &UIPopupList::OnSelect);
    c.method("OnKey", &UIPopupList::OnKey);
    c.method("OnLanguageChanged", &UIPopupList::OnLanguageChanged);
    // These two names must equal the coroutine texts in UIInteractionTexts, since Show, Highlight
    // and Close start or stop them by name.
    c.method("UpdateHighlightTween", &UIPopupList::UpdateHighlightTween);
    c.method("CloseWhenDeselected", &UIPopupList::CloseWhenDeselected);
    c.property("value", &UIPopupList::get_value, &UIPopupList::set_value);
    c.property("isOpen", &UIPopupList::get_isOpen);
}
