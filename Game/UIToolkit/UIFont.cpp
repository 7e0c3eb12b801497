// The kit's font asset: guarded replacement chains, forwarded properties, shader tests, symbols
// and the rebuild of the labels that print with a font.
#include "Game/UIToolkit/UIFont.h"

#include "Game/UIToolkit/UILabel.h"
#include "Game/UIToolkit/UILabelInternal.h"
#include "Game/UIToolkit/UITools.h"
#include "Game/UIToolkit/UIToolkitTexts.h"
#include "Runtime/Rendering/UIShaderNames.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

#include <cstring>

using UILabelInternal::Alive;
using UILabelInternal::SameText;

namespace
{
// Treats a null string and a zero-length one alike.
bool Empty(rt::String* s)
{
    return s == nullptr || s->Length() == 0;
}
} // namespace

// Binds the field names to the members. `premultipliedState` and `packedState` are left out
// because they are only cached answers about the material's shader, which can be worked out again
// at any time.
OLX_REGISTER(UIFont, "", kToolkitImage)
{
    c.field("materialValue", &UIFont::materialValue, rt::Private);
    c.field("uvRectValue", &UIFont::uvRectValue, rt::Private);
    c.field("glyphData", &UIFont::glyphData, rt::Private);
    c.field("replacementValue", &UIFont::replacementValue, rt::Private);
    c.field("symbolList", &UIFont::symbolList, rt::Private);
    c.field("dynamicFontValue", &UIFont::dynamicFontValue, rt::Private);
    c.field("dynamicFontSize", &UIFont::dynamicFontSize, rt::Private);
    c.field("dynamicFontStyleValue", &UIFont::dynamicFontStyleValue, rt::Private);
    c.ctor(&UIFont::ctor);
}

void UIFont::ctor()
{
    uvRectValue = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    glyphData = rt::New<BitmapFontData>();
    glyphData->ctor();
    symbolList = SymbolList::Make();
    dynamicFontSize = 16;
    // In both caches -1 means "not tested yet", 0 means no and 1 means yes. Zero would already be
    // an answer, so the constructor has to set -1 explicitly.
    premultipliedState = -1;
    packedState = -1;
}

// ---- Chain ----

int32_t UIFont::ChainLength()
{
    // Counts the fonts reached through `replacementValue`, this one included, so the result is at
    // least 1. With A -> B -> C -> B, the count reaches 3 at C, the next font B is found at step
    // 1, and the walk returns 3, which makes C the end. Each step searches the chain from its
    // start, which is cheap only because chains are short.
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

// `steps` must be below `ChainLength()`, as the walk itself checks neither for null nor for loops.
// Zero steps give this font.
UIFont* UIFont::ChainAt(int32_t steps)
{
    UIFont* at = this;
    for (int32_t k = 0; k < steps; ++k)
        at = at->replacementValue.get();
    return at;
}

// The end of the chain is the font that really supplies the data. Most properties read and write
// there, so setting one on a replaced font changes its final replacement and everything else that
// forwards to it.
UIFont* UIFont::ChainEnd()
{
    return ChainAt(ChainLength() - 1);
}

// The walk starts at this font, so a font contains itself.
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
    if (a->IsDynamic() && b->IsDynamic())
    {
        // Two separate assets count as related when their engine fonts share the same first name,
        // even if no chain joins them. `IsDynamic` has already shown that both chain ends hold a
        // live engine font, so the calls here have an object to work on.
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
    // Without glyph data the size reads as 1 instead of 0, and the setter drops its value.
    BitmapFontData* data = GetGlyphData();
    return data != nullptr ? data->textureWidth : 1;
}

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

rt::Ref<OlvexEngine::Material> UIFont::GetMaterial()
{
    // The order of choice is the custom material, then the engine font's own material, then null.
    UIFont* f = ChainEnd();
    Font* engine = f->dynamicFontValue.get();
    if (Alive(f->materialValue.get()))
    {
        if (Alive(engine))
        {
            // A custom material follows the engine font's texture, which moves on every rebuild.
            rt::Ref<Material> fontMaterial = engine->get_material();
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
    // The cached answer belongs to the old material. It is cleared before `MarkAsChanged`, so that
    // labels refreshed by that call test the new shader.
    f->premultipliedState = -1;
    f->materialValue = value;
    f->MarkAsChanged();
}

bool UIFont::IsPremultipliedAlphaShader()
{
    UIFont* f = ChainEnd();
    // The shader name is searched only on the first call after a reset; later calls reuse the
    // stored 0 or 1. The cache sits on the chain's end, so all fonts that forward there share it.
    if (f->premultipliedState == -1)
        f->premultipliedState = UILabelInternal::ShaderNameHas(f->GetMaterial().get(), kUIPremultipliedMarker) ? 1 : 0;
    return f->premultipliedState == 1;
}

bool UIFont::UsesPackedShader()
{
    UIFont* f = ChainEnd();
    if (f->packedState == -1)
        f->packedState = UILabelInternal::ShaderNameHas(f->GetMaterial().get(), kUIPackedMarker) ? 1 : 0;
    return f->packedState == 1;
}

rt::Ref<OlvexEngine::Texture2D> UIFont::GetTexture()
{
    rt::Ref<Material> material = GetMaterial();
    if (!Alive(material.get()))
        return nullptr;
    // A main texture of another kind, such as a render texture, gives null here.
    return rt::Ref<OlvexEngine::Texture2D>(rt::As<OlvexEngine::Texture2D>(material->get_mainTexture().get()));
}

rt::Ref<OlvexEngine::Texture> UIFont::GetDynamicTexture()
{
    UIFont* f = ChainEnd();
    if (!Alive(f->dynamicFontValue.get()))
        return nullptr;
    // Goes straight to the engine font's material and ignores a custom one, whereas `GetTexture`
    // starts from the custom material.
    rt::Ref<Material> material = f->dynamicFontValue->get_material();
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

OlvexEngine::Rect UIFont::GetUvRect()
{
    // The stored rectangle only applies to a font inside an atlas.
    return Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void UIFont::SetUvRect(Rect value)
{
    UIFont* f = ChainEnd();
    if (Rect::op_Equality(f->uvRectValue, value))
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
    // Names are compared by text, so an equal string in another object causes no label rebuild.
    if (data == nullptr || SameText(data->spriteName.get(), value.get()))
        return;
    data->spriteName = value;
    f->MarkAsChanged();
}

bool UIFont::IsUsable()
{
    if (Alive(dynamicFontValue.get()))
        return true;
    return glyphData && glyphData->HasGlyphs();
}

int32_t UIFont::GetDefaultSize()
{
    UIFont* f = ChainEnd();
    // An engine font uses the adjustable `dynamicFontSize`, and so does a font with no glyph data;
    // a bitmap font reports the size stored with its glyphs.
    if (Alive(f->dynamicFontValue.get()) || !f->glyphData)
        return f->dynamicFontSize;
    return f->glyphData->charSize;
}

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
    // The custom material was set for the outgoing engine font. Dropping it lets `GetMaterial`
    // fall through to the new font's own material. `f` is already the chain's end, so
    // `SetMaterial` acts on this same font.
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

void UIFont::SetReplacement(rt::Ref<UIFont> value)
{
    // A font given as its own replacement is treated as a request for none.
    UIFont* next = value.get() == this ? nullptr : value.get();
    if (next == replacementValue.get())
        return;
    // No two-font cycle is formed; longer loops are cut by the guarded walks.
    if (next != nullptr && next->replacementValue.get() == this)
        next->SetReplacement(nullptr);
    // This has to run before the assignment, while the old chain can still be walked. When A
    // changes from B to C, this pass refreshes the users of B and A, and the pass at the end
    // refreshes those of C and A.
    if (Alive(replacementValue.get()))
        MarkAsChanged();
    replacementValue = rt::Ref<UIFont>(next);
    if (next != nullptr)
    {
        // A replaced font gives up its own data, since the getters now read the chain's end.
        // Removing the replacement later does not bring these fields back.
        premultipliedState = -1;
        materialValue = nullptr;
        glyphData = nullptr;
        dynamicFontValue = nullptr;
    }
    MarkAsChanged();
}

// ---- Rebuilds ----

void UIFont::MarkAsChanged()
{
    // The replacement's users first, down the chain, from its far end back to this font.
    const int32_t length = ChainLength();
    // For A -> B -> C the order is C, B, A, so a font's labels are rebuilt after those of the
    // fonts it draws its data from.
    for (int32_t k = length - 1; k >= 0; --k)
        ChainAt(k)->MarkOwnUsersChanged();
}

void UIFont::MarkOwnUsersChanged()
{
    UILabel::RefreshLabelsUsing(this);
    InvalidateSymbols();
}

void UIFont::InvalidateSymbols()
{
    // Uses this font's own list and not the forwarded one, because `MarkAsChanged` already visits
    // every font of the chain.
    if (!symbolList)
        return;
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
        if (length == 0 || length > remaining)
            continue;
        if (std::memcmp(symbol->sequence->Chars(), s + offset, size_t(length) * 2) != 0)
            continue;
        // Drawing a symbol needs its sprite in the font's atlas; fonts have no atlas yet.
    }
    return nullptr;
}

BitmapSymbol* UIFont::FindSymbol(rt::String* sequence, bool create)
{
    SymbolList* list = GetSymbols();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        BitmapSymbol* symbol = list->GetAt(i).get();
        // Sequences match by text, and the first match wins.
        if (symbol != nullptr && SameText(symbol->sequence.get(), sequence))
            return symbol;
    }
    if (!create)
        return nullptr;
    rt::Ref<BitmapSymbol> symbol = rt::New<BitmapSymbol>();
    symbol->sequence = rt::Ref<rt::String>(sequence);
    list->Add(symbol);
    // The list holds a reference to the new symbol, which keeps the returned raw pointer valid
    // after the local one ends.
    return symbol.get();
}

void UIFont::AddSymbol(rt::String* sequence, rt::Ref<rt::String> spriteName)
{
    // A sequence that is already listed gets the new sprite in place, so adding it twice leaves
    // one entry.
    FindSymbol(sequence, true)->spriteName = spriteName;
    MarkAsChanged();
}

void UIFont::RemoveSymbol(rt::String* sequence)
{
    if (BitmapSymbol* symbol = FindSymbol(sequence, false))
        GetSymbols()->Remove(rt::Ref<BitmapSymbol>(symbol));
    MarkAsChanged();
}

void UIFont::RenameSymbol(rt::String* sequence, rt::Ref<rt::String> newSequence)
{
    if (BitmapSymbol* symbol = FindSymbol(sequence, false))
    {
        symbol->sequence = newSequence;
        // The stored length belongs to the old sequence, so it is reset along with the text;
        // otherwise matching could compare the wrong number of characters.
        symbol->sequenceLength = 0;
    }
    MarkAsChanged();
}

bool UIFont::UsesSprite(rt::String* name)
{
    // An empty name stands for no sprite. It is turned away first, so that it cannot match a
    // symbol whose sprite was never set.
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
