// Sections: [Records] sprite records; [Chain] replacement walks; [Lookup] names and the index;
// [Changes] material, pixel size, replacement and refreshing users; [Legacy] the record upgrade.
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"

namespace
{
using sys::Str;
using sys::StringComparison;
using StringRef = rt::Ref<rt::String>;

// Null and empty names count alike as no name, in lookups and in listings.
bool HasText(const StringRef& s)
{
    return s && s->Length() > 0;
}
} // namespace

OLX_REGISTER(UISpriteInfo, "", rt::kGameImageName)
{
    c.serializable();
    c.serializable();
    c.field("name", &UISpriteInfo::name, rt::Public);
    c.field("x", &UISpriteInfo::x, rt::Public);
    c.field("y", &UISpriteInfo::y, rt::Public);
    c.field("width", &UISpriteInfo::width, rt::Public);
    c.field("height", &UISpriteInfo::height, rt::Public);
    c.field("borderLeft", &UISpriteInfo::borderLeft, rt::Public);
    c.field("borderRight", &UISpriteInfo::borderRight, rt::Public);
    c.field("borderTop", &UISpriteInfo::borderTop, rt::Public);
    c.field("borderBottom", &UISpriteInfo::borderBottom, rt::Public);
    c.field("paddingLeft", &UISpriteInfo::paddingLeft, rt::Public);
    c.field("paddingRight", &UISpriteInfo::paddingRight, rt::Public);
    c.field("paddingTop", &UISpriteInfo::paddingTop, rt::Public);
    c.field("paddingBottom", &UISpriteInfo::paddingBottom, rt::Public);
    c.ctor(&UISpriteInfo::ctor);
}

OLX_REGISTER_NAMED(UISpriteAtlas::LegacySprite, "LegacySprite", "", rt::kGameImageName)
{
    c.serializable();
    c.nested_in<UISpriteAtlas>();
    c.serializable();
    c.field("name", &UISpriteAtlas::LegacySprite::name, rt::Public);
    c.field("outer", &UISpriteAtlas::LegacySprite::outer, rt::Public);
    c.field("inner", &UISpriteAtlas::LegacySprite::inner, rt::Public);
    c.field("paddingLeft", &UISpriteAtlas::LegacySprite::paddingLeft, rt::Public);
    c.field("paddingRight", &UISpriteAtlas::LegacySprite::paddingRight, rt::Public);
    c.field("paddingTop", &UISpriteAtlas::LegacySprite::paddingTop, rt::Public);
    c.field("paddingBottom", &UISpriteAtlas::LegacySprite::paddingBottom, rt::Public);
    c.ctor(&UISpriteAtlas::LegacySprite::ctor);
}

// Only the stored data is registered. premultipliedState and spriteIndex are derived from it at
// run time and start out unknown and empty in the constructor.
OLX_REGISTER(UISpriteAtlas, "", rt::kGameImageName)
{
    c.field("spriteMaterial", &UISpriteAtlas::spriteMaterial, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("spriteList", &UISpriteAtlas::spriteList, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("pixelSize", &UISpriteAtlas::pixelSize, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("replacement", &UISpriteAtlas::replacement, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyCoordinates", &UISpriteAtlas::legacyCoordinates, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacySprites", &UISpriteAtlas::legacySprites, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UISpriteAtlas::ctor);
}

// ---- [Records] ----

void UISpriteInfo::ctor()
{
    name = rt::NewStringUtf8(UIToolkitTexts::kNewSpriteName);
}

// Replaces the default name the constructor gave; a null name is kept as null, and the lookups
// skip such a record.
rt::Ref<UISpriteInfo> UISpriteInfo::Make(rt::Ref<rt::String> spriteName)
{
    rt::Ref<UISpriteInfo> info = rt::New<UISpriteInfo>();
    info->name = spriteName;
    return info;
}

void UISpriteInfo::SetRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh)
{
    x = rx;
    y = ry;
    width = rw;
    height = rh;
}

// The arguments run left, bottom, right, top, as in SetBorder, while the fields are registered
// left, right, top, bottom. All are plain integers, so a mixed-up order compiles without
// complaint.
void UISpriteInfo::SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    paddingLeft = left;
    paddingBottom = bottom;
    paddingRight = right;
    paddingTop = top;
}

void UISpriteInfo::SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    borderLeft = left;
    borderBottom = bottom;
    borderRight = right;
    borderTop = top;
}

void UISpriteInfo::CopyFrom(UISpriteInfo* other)
{
    // Checked before the first assignment, so a null source leaves this record unchanged.
    if (other == nullptr)
        rt::ThrowNullReference();
    name = other->name;
    SetRect(other->x, other->y, other->width, other->height);
    CopyBorderFrom(other);
    SetPadding(other->paddingLeft, other->paddingBottom, other->paddingRight, other->paddingTop);
}

void UISpriteInfo::CopyBorderFrom(UISpriteInfo* other)
{
    if (other == nullptr)
        rt::ThrowNullReference();
    SetBorder(other->borderLeft, other->borderBottom, other->borderRight, other->borderTop);
}

void UISpriteAtlas::LegacySprite::ctor()
{
    name = rt::NewStringUtf8(UIToolkitTexts::kNewLegacySpriteName);
    // Both rectangles start as the whole texture in fractions, with no border between them.
    outer = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    inner = Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void UISpriteAtlas::ctor()
{
    spriteList = rt::New<SpriteList>();
    pixelSize = 1.0f;
    legacySprites = rt::New<LegacyList>();
    premultipliedState = -1;
    spriteIndex = rt::New<NameIndex>();
}

// ---- [Chain] ----

UISpriteAtlas* UISpriteAtlas::NextInChain(UISpriteAtlas* from)
{
    // Gives null at the end of the chain, at a destroyed replacement and where the chain would
    // loop. from must be reachable from this, since the walk below stops only at from or at next.
    UISpriteAtlas* next = from->replacement.get();
    if (!Alive(next))
        return nullptr;
    // Chains are a few atlases long: walking again from the start is cheaper than any set.
    for (UISpriteAtlas* seen = this;; seen = seen->replacement.get())
    {
        // Tested before from, so an atlas that replaces itself ends the chain too. With A to B to
        // C and back to A, a walk from A asks for the successor of C, meets A as already seen and
        // ends on C.
        if (seen == next)
            return nullptr;
        if (seen == from)
            return next;
    }
}

UISpriteAtlas* UISpriteAtlas::Resolve()
{
    // Without a live replacement this is the atlas itself, so the result is never null.
    UISpriteAtlas* at = this;
    while (UISpriteAtlas* next = NextInChain(at))
        at = next;
    return at;
}

bool UISpriteAtlas::References(UISpriteAtlas* atlas)
{
    if (!Alive(atlas))
        return false;
    // The walk starts with this atlas, so an atlas references itself.
    for (UISpriteAtlas* at = this; at != nullptr; at = NextInChain(at))
        if (at == atlas)
            return true;
    return false;
}

bool UISpriteAtlas::AreRelated(UISpriteAtlas* a, UISpriteAtlas* b)
{
    if (!Alive(a) || !Alive(b))
        return false;
    // Looks both ways, because a sprite may hold an atlas that leads to the changed one or one
    // that the changed atlas leads to.
    return a == b || a->References(b) || b->References(a);
}

// ---- [Lookup] ----

rt::Ref<UISpriteAtlas::SpriteList> UISpriteAtlas::GetSpriteList()
{
    // The caller gets the list itself, not a copy, and it belongs to the atlas at the end of the
    // chain.
    UISpriteAtlas* end = Resolve();
    if (end->spriteList->get_Count() == 0)
        end->UpgradeLegacySprites();
    return end->spriteList;
}

rt::Ref<OlvexEngine::Texture> UISpriteAtlas::GetTexture()
{
    rt::Ref<Material> material = GetSpriteMaterial();
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

void UISpriteAtlas::RebuildSpriteIndex()
{
    spriteIndex->Clear();
    for (int32_t i = 0; i < spriteList->get_Count(); ++i)
    {
        StringRef name = spriteList->get_Item(i)->name;
        // A repeated name keeps its first position, as the scan of `GetSprite` finds it first.
        int32_t known = 0;
        // Null names are left out and repeats add nothing, so the index can hold fewer entries
        // than the list.
        if (name && !spriteIndex->TryGetValue(name, known))
            spriteIndex->set_Item(name, i);
    }
}

rt::Ref<UISpriteInfo> UISpriteAtlas::GetSprite(StringRef name)
{
    UISpriteAtlas* end = Resolve();
    if (!HasText(name))
        return nullptr;
    SpriteList* list = end->spriteList.get();
    // The upgrade adds to the existing list instead of replacing it, so the pointer taken above
    // sees the new records.
    if (list->get_Count() == 0)
        end->UpgradeLegacySprites();
    if (list->get_Count() == 0)
        return nullptr;
    // Adding or removing a record changes the list's count, and the mismatch brings the index up
    // to date before it is used.
    if (end->spriteIndex->get_Count() != list->get_Count())
        end->RebuildSpriteIndex();
    int32_t position = 0;
    if (end->spriteIndex->TryGetValue(name, position))
    {
        // Equal counts do not prove the positions fit. Names A, A, B index as A at 0 and B at 2,
        // two entries; remove one A and the list also counts two, yet position 2 is past its end.
        // The rebuild then gives B its new place.
        if (position >= 0 && position < list->get_Count())
            return list->get_Item(position);
        end->RebuildSpriteIndex();
        return end->spriteIndex->TryGetValue(name, position) ? list->get_Item(position) : nullptr;
    }
    // Reached when the index lacks the name, for example after a record was renamed without a
    // change in the count. A hit rebuilds the index, so the next lookup of that name needs no
    // scan.
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        rt::Ref<UISpriteInfo> info = list->get_Item(i);
        if (HasText(info->name) && Str::Equals(info->name, name, StringComparison::Ordinal))
        {
            end->RebuildSpriteIndex();
            return info;
        }
    }
    return nullptr;
}

StringRef UISpriteAtlas::GetRandomSprite(StringRef prefix)
{
    // An exact name is returned as it is; the random choice is made only among names that begin
    // with the prefix. A null prefix matches nothing and gives null.
    if (GetSprite(prefix))
        return prefix;
    rt::Ref<SpriteList> list = GetSpriteList();
    rt::Ref<NameList> matches = NameList::Make();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StringRef name = list->get_Item(i)->name;
        if (name && prefix && Str::StartsWith(name, prefix, StringComparison::InvariantCulture))
            matches->Add(name);
    }
    if (matches->Count() == 0)
        return nullptr;
    // Relies on the integer Range leaving out its upper bound, so the index stays below the count.
    // A name listed twice has twice the chance.
    return matches->GetAt(OlvexEngine::Random::Range(0, matches->Count()));
}

rt::Ref<UISpriteAtlas::NameList> UISpriteAtlas::GetSpriteNames()
{
    rt::Ref<SpriteList> list = GetSpriteList();
    rt::Ref<NameList> names = NameList::Make();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (StringRef name = list->get_Item(i)->name; HasText(name))
            names->Add(name);
    return names;
}

// Searches in two steps. A name equal to match apart from case is returned alone, and only the
// first such name; otherwise a name must contain every keyword, in whatever order. The keywords
// "blue" and "but" accept "Button Blue" and reject "Blue Arrow".
rt::Ref<UISpriteAtlas::NameList> UISpriteAtlas::GetSpriteNames(StringRef match)
{
    if (!HasText(match))
        return GetSpriteNames();
    rt::Ref<SpriteList> list = GetSpriteList();
    rt::Ref<NameList> names = NameList::Make();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StringRef name = list->get_Item(i)->name;
        if (HasText(name) && Str::Equals(name, match, StringComparison::OrdinalIgnoreCase))
        {
            names->Add(name);
            return names;
        }
    }
    rt::Ref<rt::Array<char16_t>> separator = rt::NewArray<char16_t>(1);
    (*separator)[0] = UIToolkitTexts::kKeywordSeparator;
    // Empty pieces are dropped, so a match made only of separators leaves no keywords and the loop
    // below then accepts every record with a name.
    rt::Ref<rt::Array<StringRef>> keywords =
        Str::Split(Str::ToLower(match), separator, sys::StringSplitOptions::RemoveEmptyEntries);
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StringRef name = list->get_Item(i)->name;
        if (!HasText(name))
            continue;
        // The ordinal search tells case apart, so the name is lowered just as the keywords were.
        StringRef lower = Str::ToLower(name);
        bool all = true;
        for (int32_t k = 0; all && k < keywords->Length(); ++k)
            all = Str::IndexOf(lower, (*keywords)[k], 0, StringComparison::Ordinal) >= 0;
        if (all)
            names->Add(name);
    }
    return names;
}

int32_t UISpriteAtlas::CompareByName(UISpriteInfo* a, UISpriteInfo* b)
{
    // Linguistic order, not character codes: "apple" comes before "Banana", where an ordinal
    // comparison would put the capital first.
    return Str::Compare(a->name, b->name, StringComparison::InvariantCulture);
}

void UISpriteAtlas::SortAlphabetically()
{
    spriteList->Sort([](const rt::Ref<UISpriteInfo>& a, const rt::Ref<UISpriteInfo>& b) {
        return CompareByName(a.get(), b.get()) < 0;
    });
}

// ---- [Changes] ----

bool UISpriteAtlas::IsPremultipliedAlpha()
{
    UISpriteAtlas* end = Resolve();
    // The answer is kept on the atlas at the end of the chain, so the atlases leading to it share
    // one result. A missing material or shader is stored as 0.
    if (end->premultipliedState == -1)
    {
        rt::Ref<Material> material = end->spriteMaterial;
        rt::Ref<OlvexEngine::Shader> shader = Alive(material.get()) ? material->get_shader() : nullptr;
        const bool marked = Alive(shader.get()) &&
                            Str::IndexOf(shader->get_name(), rt::NewStringUtf8(kUIPremultipliedMarker), 0,
                                         StringComparison::Ordinal) >= 0;
        end->premultipliedState = marked ? 1 : 0;
    }
    return end->premultipliedState == 1;
}

void UISpriteAtlas::SetSpriteMaterial(rt::Ref<Material> material)
{
    UISpriteAtlas* end = Resolve();
    // A first material is tested like any other: a premultiplied shader must be honoured and the
    // users drawn without a material must pick it up.
    end->MarkAsChanged();
    // Reset only after the first refresh, during which a user could still ask for the flag and
    // store the old material's answer. The second refresh then runs with the new material in
    // place.
    end->premultipliedState = -1;
    end->spriteMaterial = material;
    end->MarkAsChanged();
}

void UISpriteAtlas::SetPixelSize(float value)
{
    UISpriteAtlas* end = Resolve();
    // The stored value stays within 0.25 and 4, and the comparison uses the limited one: asking
    // for 8 stores 4, and asking for 8 again refreshes nobody.
    const float clamped = value < 0.25f ? 0.25f : value > 4.0f ? 4.0f : value;
    if (clamped == end->pixelSize)
        return;
    end->pixelSize = clamped;
    end->MarkAsChanged();
}

void UISpriteAtlas::SetReplacement(rt::Ref<UISpriteAtlas> value)
{
    // Naming the atlas itself means having no replacement.
    if (value.get() == this)
        value = nullptr;
    if (OlvexEngine::Object::op_Equality(replacement.get(), value.get()))
        return;
    // Breaks a loop of two: if A is replaced by B and B is now given A, A first loses its link to
    // B. Longer loops are not undone here; NextInChain stops the walk in them.
    if (Alive(value.get()) && value->replacement.get() == this)
        value->SetReplacement(nullptr);
    // Refreshes while the old link still stands, so that users related only through the old
    // replacement are reached as well.
    if (Alive(replacement.get()))
        MarkAsChanged();
    replacement = value;
    // From here on the material comes from the end of the chain. The atlas's own material is
    // dropped for good, so removing the replacement later does not bring it back; its sprite list
    // stays.
    if (Alive(value.get()))
        spriteMaterial = nullptr;
    MarkAsChanged();
}

void UISpriteAtlas::MarkAsChanged()
{
    // Stops a refresh from entering itself, whether through a loop of replacements, which would
    // otherwise recurse without end, or through a user that calls back while being refreshed.
    if (refreshing)
        return;
    refreshing = true;
    // The refresh travels down the chain first, and each atlas on it searches all sprites again,
    // so this is costly for frequent calls.
    if (Alive(replacement.get()))
        replacement->MarkAsChanged();
    rt::Ref<rt::ArrayBase> sprites = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<UIAtlasSprite>());
    for (int32_t i = 0; sprites && i < sprites->Length(); ++i)
    {
        rt::Ref<UIAtlasSprite> sprite(rt::As<UIAtlasSprite>(sprites->GetReference(i)));
        if (!Alive(sprite.get()) || !AreRelated(sprite->atlas.get(), this))
            continue;
        // Held in a local because the next call clears the sprite's own reference. Taking the
        // atlas off and putting it back makes the sprite go through a real change, although it
        // ends with the same atlas.
        rt::Ref<UISpriteAtlas> atlas = sprite->atlas;
        sprite->SetAtlas(nullptr);
        sprite->SetAtlas(atlas);
    }
    // Text users are reached through this hook instead of the sprite search above; it may be
    // unset.
    if (refreshTextUsers)
        refreshTextUsers->Invoke(this);
    refreshing = false;
}

// ---- [Legacy] ----

bool UISpriteAtlas::UpgradeLegacySprites()
{
    UISpriteAtlas* end = Resolve();
    // Converts only into an empty list, so existing records are never mixed with old ones. The
    // material must be alive because its texture gives the size that fractions are scaled by.
    if (end->spriteList->get_Count() != 0 || end->legacySprites->get_Count() == 0 ||
        !Alive(end->spriteMaterial.get()))
        return false;
    rt::Ref<OlvexEngine::Texture> texture = end->spriteMaterial->get_mainTexture();
    const int32_t w = Alive(texture.get()) ? texture->get_width() : 0;
    const int32_t h = Alive(texture.get()) ? texture->get_height() : 0;
    auto round = [](float v) { return UIMathUtil::RoundEven(v); };
    for (int32_t i = 0; i < end->legacySprites->get_Count(); ++i)
    {
        rt::Ref<LegacySprite> old = end->legacySprites->get_Item(i);
        Rect outer = old->outer;
        Rect inner = old->inner;
        // Only fractions are converted; other coordinates are taken as pixels already.
        if (end->legacyCoordinates == TextureFractions)
        {
            outer = UIMathUtil::ToPixelRect(outer, w, h, true);
            inner = UIMathUtil::ToPixelRect(inner, w, h, true);
        }
        rt::Ref<UISpriteInfo> info = UISpriteInfo::Make(old->name);
        info->SetRect(round(outer.x), round(outer.y), round(outer.width), round(outer.height));
        // Paddings are stored as fractions of the outer rectangle, so they are scaled after its
        // conversion to pixels: 0.125 of a width of 128 gives 16.
        info->paddingLeft = round(old->paddingLeft * outer.width);
        info->paddingRight = round(old->paddingRight * outer.width);
        info->paddingTop = round(old->paddingTop * outer.height);
        info->paddingBottom = round(old->paddingBottom * outer.height);
        // A border is the gap between the outer and inner edges: an outer left edge at 64 and an
        // inner one at 74 give 10.
        info->borderLeft = round(inner.get_minX() - outer.get_minX());
        info->borderRight = round(outer.get_maxX() - inner.get_maxX());
        // The top border comes from the smaller y, so y counts downwards from the top here: outer
        // 32 and inner 40 give a top border of 8.
        info->borderTop = round(inner.get_minY() - outer.get_minY());
        info->borderBottom = round(outer.get_maxY() - inner.get_maxY());
        end->spriteList->Add(info);
    }
    // Emptied so that the conversion happens once; if the sprite list is cleared later, the old
    // records do not return.
    end->legacySprites->Clear();
    return true;
}
