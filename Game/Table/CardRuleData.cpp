/*
 * Loads the card tables from comma-separated text and checks them before any rule set sees them.
 * Shared calls Load once, Load fetches the bytes and hands them to Parse, and Parse passes each
 * row that has a key to ReadRow, which checks it and stores it in the data object. A final pass in
 * Parse makes sure no table is absent. If anything fails, Load logs the reason and falls back to
 * Empty, so callers get an object either way.
 */
#include "Game/Table/CardRuleData.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/UIToolkit/Core/TextAssetReader.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

OLX_DEFINE_CLASS(CardRuleData, "", rt::kGameImageName);

namespace
{
using Row = TextAssetReader::Row;

bool Is(const rt::Ref<rt::String>& cell, const char* key)
{
    return rt::StringEquals(cell.get(), rt::NewStringUtf8(key));
}

bool ReadInt(Row* row, int32_t cell, int32_t* out)
{
    // The count is tested first, so a row that is too short gives false instead of a read past its
    // end.
    return cell < row->Count() && sys::Int32::TryParse(row->GetAt(cell), *out);
}

rt::Ref<sys::StringArray> Texts(Row* row)
{
    // Cell 0 holds the key, so the text of cell i lands at entry i - 1.
    rt::Ref<sys::StringArray> texts = rt::NewArray<rt::Ref<rt::String>>(row->Count() - 1);
    for (int32_t i = 1; i < row->Count(); ++i)
        (*texts)[i - 1] = row->GetAt(i);
    return texts;
}

// The numbers of cells `from` onwards; null when any is not a number.
rt::Ref<IntArray> Numbers(Row* row, int32_t from)
{
    // A row that ends before `from` gives an empty array, not null, so callers have to check the
    // length as well.
    rt::Ref<IntArray> numbers = rt::NewArray<int32_t>(row->Count() > from ? row->Count() - from : 0);
    for (int32_t i = 0; i < numbers->Length(); ++i)
        if (!ReadInt(row, from + i, &(*numbers)[i]))
            return nullptr;
    return numbers;
}

// A card code of a deck: first set 0x01..0x0A, flagged 0x11..0x1A, second set 0x21..0x2D, wild 0x31.
bool IsDeckCode(int32_t code, int32_t kind)
{
    // The high nibble picks the set and the low nibble is the value: 0x2D is set 0x20 with value
    // 13 and passes, 0x2E has value 14 and fails. 0x31 passes only for kind 301.
    const int32_t value = code & 0x0F;
    switch (code & 0xF0)
    {
    case 0x00: case 0x10: return value >= 1 && value <= 10;
    case 0x20: return value >= 1 && value <= 13;
    case 0x30: return kind == 301 && code == 0x31;
    default: return false;
    }
}

std::string RowName(Row* row, int32_t number)
{
    std::string name = "row " + std::to_string(number);
    if (row->Count() > 0)
        name += " (" + rt::StringToUtf8(row->GetAt(0).get()) + ")";
    return name;
}

// One row into `data`; false with `error` set when the row breaks the format.
bool ReadRow(CardRuleData* data, Row* row, int32_t number, std::string* error)
{
    // Returns false in every case, so a check can set the error and leave ReadRow in one
    // statement.
    auto fail = [&](const char* what) {
        *error = RowName(row, number) + ": " + what;
        return false;
    };
    const rt::Ref<rt::String> key = row->GetAt(0);
    if (Is(key, "names") || Is(key, "sprites"))
    {
        // The key cell is not counted. If a key comes twice, the later row replaces the earlier
        // one.
        if (row->Count() - 1 != CardRuleData::kValueCount)
            return fail("needs 23 texts");
        (Is(key, "names") ? data->CardNames : data->SpriteNames) = Texts(row);
        return true;
    }
    if (Is(key, "flagged"))
    {
        if (row->Count() != 2)
            return fail("needs one prefix");
        data->FlaggedPrefix = row->GetAt(1);
        return true;
    }
    int32_t kind = 0;
    // The remaining keys all carry a kind in cell 1. A row with an unknown key therefore gets this
    // message first, unless that cell holds a valid kind.
    if (!ReadInt(row, 1, &kind) || CardRuleData::KindSlot(kind) < 0)
        return fail("names no game kind with rules");
    const int32_t slot = CardRuleData::KindSlot(kind);
    if (Is(key, "rule"))
    {
        if (row->Count() != 3)
            return fail("needs one name");
        (*data->RuleNames)[slot] = row->GetAt(2);
        return true;
    }
    if (Is(key, "deck"))
    {
        rt::Ref<IntArray> deck = Numbers(row, 2);
        // Numbers gives null for a cell that is no number, so that is tested before the length.
        // Kind 301 needs 112 codes, the others 110.
        if (!deck || deck->Length() != CardRuleData::DeckSizeOf(kind))
            return fail("needs the kind's deck size of card codes");
        for (int32_t code : *deck)
            if (!IsDeckCode(code, kind))
                return fail("holds a code that is no card");
        (*data->Decks)[slot] = deck;
        return true;
    }
    if (Is(key, "seats"))
    {
        const int32_t n = CardRuleData::SeatCountOf(kind);
        int32_t declared = 0;
        rt::Ref<IntArray> cells = Numbers(row, 3);
        // The positions start at cell 3, after key, kind and chair count. Kind 10 needs 8 * 8 = 64
        // of them, the other kinds 3 * 3 = 9.
        if (!ReadInt(row, 2, &declared) || declared != n || !cells || cells->Length() != n * n)
            return fail("needs the kind's chair count and that many rows of view positions");
        rt::Ref<IntMatrix> seats = rt::NewArray<rt::Ref<IntArray>>(n);
        for (int32_t a = 0; a < n; ++a)
        {
            rt::Ref<IntArray> line = rt::NewArray<int32_t>(n);
            for (int32_t b = 0; b < n; ++b)
            {
                // The cells are stored row by row: with n = 3, a = 1 and b = 2 the position is
                // cell 5 of the list.
                const int32_t position = (*cells)[a * n + b];
                if (position < 1 || position > n)
                    return fail("holds a view position outside 1..n");
                (*line)[b] = position;
            }
            (*seats)[a] = line;
        }
        (*data->Seats)[slot] = seats;
        return true;
    }
    return fail("has an unknown key");
}

}  // namespace

int32_t CardRuleData::KindSlot(int32_t kind)
{
    // Kind 301 gives 2, its place in kKinds, and the same slot is used in RuleNames, Decks and
    // Seats.
    for (int32_t i = 0; i < 4; ++i)
        if (kKinds[i] == kind)
            return i;
    return -1;
}

rt::Ref<CardRuleData> CardRuleData::Empty()
{
    rt::Ref<CardRuleData> data = rt::New<CardRuleData>();
    data->CardNames = rt::NewArray<rt::Ref<rt::String>>(0);
    data->SpriteNames = rt::NewArray<rt::Ref<rt::String>>(0);
    data->FlaggedPrefix = sys::Str::Empty();
    data->RuleNames = rt::NewArray<rt::Ref<rt::String>>(4);
    data->Decks = rt::NewArray<rt::Ref<IntArray>>(4);
    data->Seats = rt::NewArray<rt::Ref<IntMatrix>>(4);
    // Each slot gets an empty object instead of null, so a lookup in these tables fails as an
    // index error and not as a null reference.
    for (int32_t i = 0; i < 4; ++i)
    {
        (*data->RuleNames)[i] = sys::Str::Empty();
        (*data->Decks)[i] = rt::NewArray<int32_t>(0);
        (*data->Seats)[i] = rt::NewArray<rt::Ref<IntArray>>(0);
    }
    return data;
}

rt::Ref<CardRuleData> CardRuleData::Parse(rt::Ref<sys::ByteArray> bytes, std::string* error)
{
    if (!bytes)
    {
        *error = "no text";
        return nullptr;
    }
    // The names, sprites and prefix are left null here on purpose: null means "not read yet" to
    // the checks after the loop.
    rt::Ref<CardRuleData> data = rt::New<CardRuleData>();
    data->RuleNames = rt::NewArray<rt::Ref<rt::String>>(4);
    data->Decks = rt::NewArray<rt::Ref<IntArray>>(4);
    data->Seats = rt::NewArray<rt::Ref<IntMatrix>>(4);
    rt::Ref<TextAssetReader> reader = rt::New<TextAssetReader>(bytes);
    int32_t number = 0;
    for (Row* row = reader->ReadRow(); row != nullptr; row = reader->ReadRow())
    {
        ++number;
        // Blank rows are skipped but still counted, so the row number in an error matches the
        // reader's rows. ReadRow relies on this test when it takes cell 0 as the key.
        if (row->Count() == 0 || sys::Str::IsNullOrEmpty(row->GetAt(0)))
            continue;
        if (!ReadRow(data.get(), row, number, error))
            return nullptr;
    }
    // Rows may come in any order, so completeness can be judged only after the last one.
    if (!data->CardNames || !data->SpriteNames || !data->FlaggedPrefix)
    {
        *error = "the names, sprites or flagged prefix are missing";
        return nullptr;
    }
    for (int32_t i = 0; i < 4; ++i)
        if (!(*data->RuleNames)[i] || !(*data->Decks)[i] || !(*data->Seats)[i])
        {
            *error = "game kind " + std::to_string(kKinds[i]) + " lacks its rule name, deck or seats";
            return nullptr;
        }
    return data;
}

rt::Ref<CardRuleData> CardRuleData::Shared()
{
    // The result of Empty is kept too, so a failed load is not tried again, and a Loader set after
    // the first call has no effect here.
    if (!shared_)
        shared_ = Load();
    return shared_;
}

rt::Ref<CardRuleData> CardRuleData::Load()
{
    rt::Ref<sys::ByteArray> bytes;
    // A set Loader replaces the resource entirely. If neither source gives bytes, Parse refuses
    // the null with "no text".
    if (Loader)
        bytes = Loader->Invoke();
    else if (auto* asset =
                 OlvexEngine::Resources::Load<OlvexEngine::TextAsset>(rt::NewStringUtf8(ContentNames::kCardRulesResource)).get();
             asset != nullptr && OlvexEngine::Object::op_Implicit(asset))
        bytes = asset->get_bytes();
    std::string error;
    if (rt::Ref<CardRuleData> data = Parse(bytes, &error))
        return data;
    Engine().LogWarning(std::string("The card rules' tables (") + ContentNames::kCardRulesResource +
                        ") were not loaded: " + error);
    return Empty();
}
