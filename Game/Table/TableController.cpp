#include "Game/Table/TableController.h"

#include <string>

#include "Game/Net/TableRecordNames.h"
#include "Game/Table/CardFace.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(TableController, "", rt::kGameImageName);

namespace
{
namespace tn = table_names;

std::string Utf8(const rt::Ref<rt::String>& text)
{
    return rt::StringToUtf8(text.get());
}

// The index texts of every byte.
std::string IndexTexts(const rt::Ref<ByteArray>& bytes)
{
    std::string text;
    for (uint8_t b : *bytes)
        text += Utf8(TableController::IndexDebugText(b));
    return text;
}
}  // namespace

rt::Ref<rt::String> TableController::CardDebugText(int32_t code)
{
    if (code == 0)
        return sys::Str::Empty();
    try
    {
        const std::string text = std::to_string(code) + kFieldSeparator + std::to_string(CardFace::ValueIndex(code)) +
                                 kFieldSeparator + Utf8(CardFace::CardName(code)) + kItemEnd;
        return rt::NewStringUtf8(text);
    }
    catch (rt::ManagedThrow&)
    {
        return sys::Str::Empty();
    }
}

rt::Ref<rt::String> TableController::IndexDebugText(int32_t index)
{
    return CardDebugText(CardRules::CardCodeFromIndex(index));
}

rt::Ref<rt::String> TableController::HandStateDebugText(rt::Ref<TableBlock29> record)
{
    const char* const* L = kHandStateLabels;
    std::string kinds;
    for (uint8_t kind : *tn::Bytes<"meldKinds">(record))
        kinds += std::to_string(kind) + kItemEnd;
    const std::string text =
        L[0] + IndexTexts(tn::Bytes<"meldValues">(record)) + kLineEnd +
        L[1] + std::to_string(tn::Get<"claimedCard">(record)) + kLineEnd +
        L[2] + IndexTexts(tn::Bytes<"meldVariants">(record)) + kLineEnd +
        L[3] + std::to_string(tn::Get<"numberA">(record)) + kLineEnd +
        L[4] + std::to_string(tn::Get<"numberB">(record)) + kLineEnd +
        L[5] + kinds + kLineEnd +
        L[6] + IndexTexts(tn::Bytes<"looseCards">(record)) + kLineEnd;
    return rt::NewStringUtf8(text);
}
