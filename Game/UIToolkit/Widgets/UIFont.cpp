// The kit's font asset: guarded replacement chains, forwarded properties, shader tests, symbols
// and the rebuild of the labels that print with a font.
#include "Game/UIToolkit/Widgets/UIFont.h"

#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UILabelInternal.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include <cstring>

using UILabelInternal::SameText;

namespace
{
// Serves a font asset that either holds its own glyph source (bitmap glyphs, an atlas sprite or an
// engine font) or forwards to a replacement font. Most properties first walk to the end of the
// replacement chain and read or write there, so a caller can hold the forwarding font and still
// reach the real data. Setters that affect drawing end in MarkAsChanged, which drops the resolved
// sprite, refreshes the labels and invalidates the symbols of each font in the chain. The atlas
// sprite is resolved on demand, and resolving it also recalculates the UV rectangle and clips the
// glyphs. A hook placed in UISpriteAtlas lets a changed atlas refresh its fonts and then its
// labels.
bool Empty(rt::String* s)
{
    return s == nullptr || s->Length() == 0;
}
} // namespace

OLX_REGISTER(UIFont, "", rt::kGameImageName)
{
    c.field("materialValue", &UIFont::materialValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("uvRectValue", &UIFont::uvRectValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("glyphData", &UIFont::glyphData, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("atlasValue", &UIFont::atlasValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("replacementValue", &UIFont::replacementValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("symbolList", &UIFont::symbolList, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("dynamicFontValue", &UIFont::dynamicFontValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("dynamicFontSize", &UIFont::dynamicFontSize, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("dynamicFontStyleValue", &UIFont::dynamicFontStyleValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UIFont::ctor);
}

void UIFont::ctor()
{
    uvRectValue = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    glyphData = rt::New<BitmapFontData>();
    symbolList = SymbolList::Make();
    dynamicFontSize = 16;
    // -1 means not decided yet; the shader tests replace it with 0 or 1 when first asked.
    premultipliedState = -1;
    packedState = -1;
    InstallAtlasHook();
}

// ---- Chain ----

int32_t UIFont::ChainLength()
{
    int32_t length = 1;
    UIFont* at = this;
    for (;;)
    {
        UIFont* next = at->replacementValue.get();
        if (!Alive(next))
            return length;
        for (int32_t k = 0; k < length; ++k)
            if (ChainAt(k) == next)
                return length; // the chain loops back: it ends before the repeat
        at = next;
        ++length;
    }
}

// `steps` must be below ChainLength(), since the links are followed here without a test for null
// or for loops.
UIFont* UIFont::ChainAt(int32_t steps)
{
    UIFont* at = this;
    for (int32_t k = 0; k < steps; ++k)
        at = at->replacementValue.get();
    return at;
}

UIFont* UIFont::ChainEnd()
{
    return ChainAt(ChainLength() - 1);
}

// The font itself is part of its chain, so it contains, and references, itself.
bool UIFont::ChainContains(UIFont* font)
{
    const int32_t length = ChainLength();
    for (int32_t k = 0; k < length; ++k)
        if (ChainAt(k) == font)
            return true;
    return false;
}

bool UIFont::References(UIFont* font)
{
    return font != nullptr && ChainContains(font);
}

bool UIFont::AreRelated(UIFont* a, UIFont* b)
{
    if (!Alive(a) || !Alive(b))
        return false;
    // Two separate assets over the same typeface count as related: it is enough that the first
    // names of their engine fonts agree.
    if (a->IsDynamic() && b->IsDynamic())
    {
        rt::Ref<OlvexEngine::FontNames> na = a->GetDynamicFont()->get_fontNames();
        rt::Ref<OlvexEngine::FontNames> nb = b->GetDynamicFont()->get_fontNames();
        if (na && nb && na->Length() > 0 && nb->Length() > 0 && SameText((*na)[0].get(), (*nb)[0].get()))
            return true;
    }
    return a == b || a->References(b) || b->References(a);
}

// ---- Properties ----

int32_t UIFont::GetTextureWidth()
{
    BitmapFontData* data = GetGlyphData();
    return data != nullptr ? data->textureWidth : 1;
}

// Stores the number only; labels are not refreshed by this.
void UIFont::SetTextureWidth(int32_t value)
{
    if (BitmapFontData* data = GetGlyphData())
        data->textureWidth = value;
}

int32_t UIFont::GetTextureHeight()
{
    BitmapFontData* data = GetGlyphData();
    return data != nullptr ? data->textureHeight : 1;
}

void UIFont::SetTextureHeight(int32_t value)
{
    if (BitmapFontData* data = GetGlyphData())
        data->textureHeight = value;
}

bool UIFont::HasSymbols()
{
    SymbolList* list = GetSymbols();
    return list != nullptr && list->Count() > 0;
}

// The atlas comes first, then the font's own material, then the engine font's. The result may be
// null.
rt::Ref<OlvexEngine::Material> UIFont::GetMaterial()
{
    UIFont* f = ChainEnd();
    if (Alive(f->atlasValue.get()))
        return f->atlasValue->GetSpriteMaterial();
    Font* engine = f->dynamicFontValue.get();
    if (Alive(f->materialValue.get()))
    {
        if (Alive(engine))
        {
            // A custom material follows the engine font's texture, which moves on every rebuild.
            rt::Ref<Material> fontMaterial = engine->get_material();
            // Nothing needs copying when the stored material is the engine font's own.
            if (Alive(fontMaterial.get()) && fontMaterial.get() != f->materialValue.get())
                f->materialValue->set_mainTexture(fontMaterial->get_mainTexture());
        }
        return f->materialValue;
    }
    if (Alive(engine))
        return engine->get_material();
    return nullptr;
}

void UIFont::SetMaterial(rt::Ref<Material> value)
{
    UIFont* f = ChainEnd();
    if (f->materialValue.get() == value.get())
        return;
    // The cached answer belonged to the old material's shader. It is cleared before MarkAsChanged
    // so that refreshed labels do not read it.
    f->premultipliedState = -1;
    f->materialValue = value;
    f->MarkAsChanged();
}

bool UIFont::IsPremultipliedAlphaShader()
{
    UIFont* f = ChainEnd();
    // The atlas knows its own material, so its answer is used directly and the cached state is
    // left alone.
    if (Alive(f->atlasValue.get()))
        return f->atlasValue->IsPremultipliedAlpha();
    if (f->premultipliedState == -1)
        f->premultipliedState = UILabelInternal::ShaderNameHas(f->GetMaterial().get(), kUIPremultipliedMarker) ? 1 : 0;
    return f->premultipliedState == 1;
}

bool UIFont::UsesPackedShader()
{
    UIFont* f = ChainEnd();
    if (Alive(f->atlasValue.get()))
        return false;
    if (f->packedState == -1)
        f->packedState = UILabelInternal::ShaderNameHas(f->GetMaterial().get(), kUIPackedMarker) ? 1 : 0;
    return f->packedState == 1;
}

// Null when there is no live material or when its main texture is not a Texture2D.
rt::Ref<OlvexEngine::Texture2D> UIFont::GetTexture()
{
    rt::Ref<Material> material = GetMaterial();
    if (!Alive(material.get()))
        return nullptr;
    return rt::Ref<OlvexEngine::Texture2D>(rt::As<OlvexEngine::Texture2D>(material->get_mainTexture().get()));
}

// The engine font's own texture, whatever atlas or custom material the font draws with.
rt::Ref<OlvexEngine::Texture> UIFont::GetDynamicTexture()
{
    UIFont* f = ChainEnd();
    if (!Alive(f->dynamicFontValue.get()))
        return nullptr;
    rt::Ref<Material> material = f->dynamicFontValue->get_material();
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

OlvexEngine::Rect UIFont::GetUvRect()
{
    // The stored rectangle only applies to a font inside an atlas.
    UIFont* f = ChainEnd();
    // The order matters: GetAtlasSprite may resolve the sprite and rewrite `uvRectValue`, which is
    // read after it.
    if (Alive(f->atlasValue.get()) && f->GetAtlasSprite())
        return f->uvRectValue;
    return Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void UIFont::SetUvRect(Rect value)
{
    UIFont* f = ChainEnd();
    // With an atlas sprite the rectangle is calculated from that sprite, so a value from outside
    // is ignored.
    if (f->GetAtlasSprite() || Rect::op_Equality(f->uvRectValue, value))
        return;
    f->uvRectValue = value;
    f->MarkAsChanged();
}

rt::Ref<rt::String> UIFont::GetSpriteName()
{
    BitmapFontData* data = GetGlyphData();
    return data != nullptr ? data->spriteName : nullptr;
}

void UIFont::SetSpriteName(rt::Ref<rt::String> value)
{
    UIFont* f = ChainEnd();
    BitmapFontData* data = f->glyphData.get();
    if (data == nullptr || SameText(data->spriteName.get(), value.get()))
        return;
    data->spriteName = value;
    // Also drops the sprite resolved under the old name, so the next GetAtlasSprite searches for
    // the new one.
    f->MarkAsChanged();
}

// Looks at this font's own data and does not follow the chain. SetReplacement clears that data, so
// a font that forwards through it answers false.
bool UIFont::IsUsable()
{
    if (Alive(dynamicFontValue.get()))
        return true;
    return glyphData && glyphData->HasGlyphs();
}

// A bitmap font answers the size its glyphs were made at; an engine font, or a font without glyph
// data, answers the adjustable size.
int32_t UIFont::GetDefaultSize()
{
    UIFont* f = ChainEnd();
    if (Alive(f->dynamicFontValue.get()) || !f->glyphData)
        return f->dynamicFontSize;
    return f->glyphData->charSize;
}

// Has no effect on what a bitmap font reports, because GetDefaultSize keeps answering its
// `charSize`.
void UIFont::SetDefaultSize(int32_t value)
{
    ChainEnd()->dynamicFontSize = value;
}

bool UIFont::IsDynamic()
{
    return Alive(ChainEnd()->dynamicFontValue.get());
}

rt::Ref<OlvexEngine::Font> UIFont::GetDynamicFont()
{
    return ChainEnd()->dynamicFontValue;
}

void UIFont::SetDynamicFont(rt::Ref<Font> value)
{
    UIFont* f = ChainEnd();
    if (f->dynamicFontValue.get() == value.get())
        return;
    // A custom material was following the old engine font's texture, so it is dropped with that
    // font.
    if (Alive(f->dynamicFontValue.get()))
        f->SetMaterial(nullptr);
    f->dynamicFontValue = value;
    f->MarkAsChanged();
}

int32_t UIFont::GetDynamicFontStyle()
{
    return ChainEnd()->dynamicFontStyleValue;
}

void UIFont::SetDynamicFontStyle(int32_t value)
{
    UIFont* f = ChainEnd();
    if (f->dynamicFontStyleValue == value)
        return;
    f->dynamicFontStyleValue = value;
    f->MarkAsChanged();
}

// Makes this font forward to another, or stop forwarding when given null or itself. Forwarding
// discards the font's own material, glyphs and engine font, and removing the replacement later
// does not bring them back; the atlas and the symbol list stay.
void UIFont::SetReplacement(rt::Ref<UIFont> value)
{
    UIFont* next = value.get() == this ? nullptr : value.get();
    if (next == replacementValue.get())
        return;
    // No two-font cycle is formed; longer loops are cut by the guarded walks.
    if (next != nullptr && next->replacementValue.get() == this)
        next->SetReplacement(nullptr);
    // While the old link is still in place this reaches the fonts of the old chain; the call at
    // the end covers the new one.
    if (Alive(replacementValue.get()))
        MarkAsChanged();
    replacementValue = rt::Ref<UIFont>(next);
    if (next != nullptr)
    {
        premultipliedState = -1;
        materialValue = nullptr;
        glyphData = nullptr;
        dynamicFontValue = nullptr;
    }
    MarkAsChanged();
}

// ---- Atlas ----

void UIFont::SetAtlas(rt::Ref<UISpriteAtlas> value)
{
    UIFont* f = ChainEnd();
    if (f->atlasValue.get() == value.get())
        return;
    f->premultipliedState = -1;
    f->atlasValue = value;
    // A sprite resolved in the old atlas says nothing about the new one.
    f->resolvedSprite = nullptr;
    if (Alive(value.get()))
    {
        // SetAtlas(nullptr) leaves this material in place, so the font still has one after its
        // atlas is taken away.
        f->materialValue = value->GetSpriteMaterial();
        if (f->GetAtlasSprite())
            f->RefreshUvRect();
    }
    f->MarkAsChanged();
}

// Resolves the sprite that holds the glyphs and keeps it until the font is marked as changed. A
// font without a live atlas returns before any lookup, so its stored sprite name survives.
rt::Ref<UISpriteInfo> UIFont::GetAtlasSprite()
{
    UIFont* f = ChainEnd();
    if (f->resolvedSprite)
        return f->resolvedSprite;
    if (!Alive(f->atlasValue.get()) || !f->glyphData || Empty(f->glyphData->spriteName.get()))
        return nullptr;
    rt::Ref<UISpriteInfo> sprite = f->atlasValue->GetSprite(f->glyphData->spriteName);
    // If the stored sprite name is not in the atlas, a sprite named like the font asset itself is
    // tried.
    if (!sprite)
        sprite = f->atlasValue->GetSprite(f->get_name());
    // Stored before RefreshUvRect, which reads it and would otherwise return without doing
    // anything.
    f->resolvedSprite = sprite;
    if (sprite)
        f->RefreshUvRect();
    else
        f->glyphData->spriteName = nullptr; // not looked up again
    f->InvalidateSymbols();
    return sprite;
}

void UIFont::RefreshUvRect()
{
    UIFont* f = ChainEnd();
    UISpriteInfo* sprite = f->resolvedSprite.get();
    if (!Alive(f->atlasValue.get()) || sprite == nullptr)
        return;
    rt::Ref<OlvexEngine::Texture> texture = f->atlasValue->GetTexture();
    if (!Alive(texture.get()))
        return;
    // Glyph positions refer to the picture before its empty margins were cut, so the paddings are
    // added back. A sprite at x 10 and 40 wide with side paddings 2 and 3 gives x 8 and width 45.
    const Rect full(float(sprite->x - sprite->paddingLeft), float(sprite->y - sprite->paddingTop),
                    float(sprite->width + sprite->paddingLeft + sprite->paddingRight),
                    float(sprite->height + sprite->paddingTop + sprite->paddingBottom));
    f->uvRectValue = UIMathUtil::ToTexCoords(full, texture->get_width(), texture->get_height());
    if (sprite->HasPadding())
        f->TrimToSprite();
}

void UIFont::TrimToSprite()
{
    UIFont* f = ChainEnd();
    UISpriteInfo* sprite = f->resolvedSprite.get();
    rt::Ref<OlvexEngine::Texture2D> texture = f->GetTexture();
    if (!Alive(f->atlasValue.get()) || sprite == nullptr || !Alive(texture.get()) || !f->glyphData)
        return;
    // The padded rectangle is recovered from the UV values, converted back to texture pixels.
    const Rect full = UIMathUtil::ToPixelRect(f->uvRectValue, texture->get_width(), texture->get_height(), true);
    const Rect trimmed(float(sprite->x), float(sprite->y), float(sprite->width), float(sprite->height));
    // Glyphs the atlas packer cut away are clipped.
    f->glyphData->TrimGlyphs(UILabelInternal::RoundEven(trimmed.x - full.x), UILabelInternal::RoundEven(trimmed.y - full.y),
                             UILabelInternal::RoundEven(trimmed.x + trimmed.width - full.x),
                             UILabelInternal::RoundEven(trimmed.y + trimmed.height - full.y));
}

// The slot is shared by all atlases. The first font constructed fills it, and later ones find it
// taken.
void UIFont::InstallAtlasHook()
{
    if (!UISpriteAtlas::refreshTextUsers)
        UISpriteAtlas::refreshTextUsers =
            rt::Ref<UISpriteAtlas::TextUsersRefresh>(rt::MakeDelegate<void(UISpriteAtlas*)>(&RefreshAtlasUsers));
}

// Runs when an atlas has changed. Fonts come before labels, so that the labels are refreshed
// against fonts that are already up to date.
void UIFont::RefreshAtlasUsers(UISpriteAtlas* atlas)
{
    rt::Ref<rt::ArrayBase> fonts = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<UIFont>());
    for (int32_t i = 0; fonts && i < fonts->Length(); ++i)
    {
        rt::Ref<UIFont> font(rt::As<UIFont>(fonts->GetReference(i)));
        // A forwarding font's own atlas plays no part: its chain's end is refreshed in its place.
        if (!Alive(font.get()) || font->ChainEnd() != font.get() ||
            !UISpriteAtlas::AreRelated(font->atlasValue.get(), atlas))
            continue;
        rt::Ref<UISpriteAtlas> own = font->atlasValue;
        // SetAtlas ignores the atlas it already has, so the font is detached and attached again to
        // resolve its sprite and UV rectangle anew. `own` keeps the reference in between.
        font->SetAtlas(nullptr);
        font->SetAtlas(own);
    }
    UILabel::RefreshLabelsInAtlas(atlas);
}

// ---- Rebuilds ----

void UIFont::MarkAsChanged()
{
    // The replacement's users first, down the chain, from its far end back to this font.
    const int32_t length = ChainLength();
    for (int32_t k = length - 1; k >= 0; --k)
        ChainAt(k)->MarkOwnUsersChanged();
}

void UIFont::MarkOwnUsersChanged()
{
    // Cleared before the labels are refreshed, so that none of them is rebuilt from the old
    // sprite.
    resolvedSprite = nullptr;
    UILabel::RefreshLabelsUsing(this);
    InvalidateSymbols();
}

void UIFont::InvalidateSymbols()
{
    if (!symbolList)
        return;
    // The list may contain null entries, which are skipped here and in the searches below.
    for (int32_t i = 0; i < symbolList->Count(); ++i)
        if (BitmapSymbol* s = symbolList->GetAt(i).get())
            s->Invalidate();
}

// ---- Symbols ----

BitmapSymbol* UIFont::MatchSymbolAt(rt::String* text, int32_t offset, int32_t textLength)
{
    SymbolList* list = GetSymbols();
    if (list == nullptr || list->Count() == 0 || text == nullptr)
        return nullptr;
    const int32_t remaining = textLength - offset;
    const char16_t* s = text->Chars();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        BitmapSymbol* symbol = list->GetAt(i).get();
        if (symbol == nullptr)
            continue;
        const int32_t length = symbol->SequenceLength();
        // An empty sequence would match everywhere. The length test also keeps the comparison
        // inside the text: in "a[lock]" six characters remain at offset 1, so "[lock]" fits, while
        // at offset 2 only five remain.
        if (length == 0 || length > remaining)
            continue;
        if (std::memcmp(symbol->sequence->Chars(), s + offset, size_t(length) * sizeof(char16_t)) != 0)
            continue;
        // The first listed match that can be drawn wins, not the longest.
        if (symbol->Prepare(ChainEnd()->atlasValue.get()))
            return symbol;
    }
    return nullptr;
}

// The list owns the symbol that is returned. A newly created one has no sprite name until the
// caller sets it.
BitmapSymbol* UIFont::FindSymbol(rt::String* sequence, bool create)
{
    SymbolList* list = GetSymbols();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        BitmapSymbol* symbol = list->GetAt(i).get();
        if (symbol != nullptr && SameText(symbol->sequence.get(), sequence))
            return symbol;
    }
    if (!create)
        return nullptr;
    rt::Ref<BitmapSymbol> symbol = rt::New<BitmapSymbol>();
    symbol->sequence = rt::Ref<rt::String>(sequence);
    list->Add(symbol);
    return symbol.get();
}

// A sequence that is already listed gets the new sprite instead of a second entry.
void UIFont::AddSymbol(rt::String* sequence, rt::Ref<rt::String> spriteName)
{
    FindSymbol(sequence, true)->spriteName = spriteName;
    MarkAsChanged();
}

void UIFont::RemoveSymbol(rt::String* sequence)
{
    if (BitmapSymbol* symbol = FindSymbol(sequence, false))
        GetSymbols()->Remove(rt::Ref<BitmapSymbol>(symbol));
    // The labels are refreshed even when no symbol had this sequence.
    MarkAsChanged();
}

void UIFont::RenameSymbol(rt::String* sequence, rt::Ref<rt::String> newSequence)
{
    if (BitmapSymbol* symbol = FindSymbol(sequence, false))
    {
        symbol->sequence = newSequence;
        // Clears the stored length of the old text. If the 6 of "[lock]" stayed after renaming to
        // "[locked]", only the first six characters would be compared.
        symbol->sequenceLength = 0;
    }
    MarkAsChanged();
}

// True when the name is the font's own glyph sprite or the sprite of one of its symbols. An empty
// name matches nothing, although a symbol without a sprite may be in the list.
bool UIFont::UsesSprite(rt::String* name)
{
    if (Empty(name))
        return false;
    if (SameText(name, GetSpriteName().get()))
        return true;
    SymbolList* list = GetSymbols();
    for (int32_t i = 0; i < list->Count(); ++i)
        if (BitmapSymbol* symbol = list->GetAt(i).get(); symbol != nullptr && SameText(name, symbol->spriteName.get()))
            return true;
    return false;
}
