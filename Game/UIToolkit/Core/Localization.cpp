// The toolkit's text table: loading, merging, language selection and lookup.
#include "Game/UIToolkit/Core/Localization.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Core/TextAssetReader.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

using namespace OlvexEngine;
namespace T = UIToolkitTexts;

// Answers a key with a text in the current language, from static state that the methods share:
// rows holding one text per language, and pairs holding the texts of a single language. Queries
// load on first use through `EnsureLoaded`, which tries the table resource first and then a
// resource named after the language. `SwitchTo` picks the column of a language through
// `SelectColumn`, while `LoadTable` replaces the rows or merges a file into them, matching columns
// by language name. Listeners may query from inside a notification, so the language, column and
// texts are set before it is sent.
OLX_REGISTER(Localization, "", rt::kGameImageName)
{
    c.method("Get", &Localization::Get);
    c.method("Contains", &Localization::Contains);
    c.property("CurrentLanguage", &Localization::get_CurrentLanguage, &Localization::set_CurrentLanguage);
    c.property("LanguageNames", &Localization::get_LanguageNames);
}

namespace
{
using StringRef = Localization::StringRef;
using Positions = sys::Dictionary<StringRef, int32_t>;

StringRef PreferredLanguage()
{
    return PlayerPrefs::GetString(rt::NewStringUtf8(T::kLanguagePreference), rt::NewStringUtf8(T::kDefaultLanguage));
}

void Warn(const std::string& message)
{
    Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(message)));
}

// The pointer is borrowed from the static reference. `InstallPairs` and `Unload` put another table
// there, so fetch it again rather than keep it across such calls.
Localization::PairsTable* Pairs()
{
    if (!Localization::pairs)
        Localization::pairs = rt::New<Localization::PairsTable>();
    return Localization::pairs.get();
}

// Creates the table on demand. A merge that adds a language replaces the whole table, so a pointer
// taken earlier must not be used afterwards.
Localization::RowsTable* Rows()
{
    if (!Localization::rows)
        Localization::rows = rt::New<Localization::RowsTable>();
    return Localization::rows.get();
}

bool HasNames()
{
    return Localization::languageNames && Localization::languageNames->Length() > 0;
}

// A row of the shared reader buffer, copied before the next row overwrites it.
// A row of empty texts, one per language: a missing cell reads as empty, never as null.
rt::Ref<Localization::Names> EmptyValues(int32_t languages)
{
    rt::Ref<Localization::Names> values = rt::NewArray<StringRef>(languages);
    for (int32_t i = 0; i < languages; ++i)
        (*values)[i] = sys::Str::Empty();
    return values;
}

// `from` drops leading cells: a header {KEY, en, fr} copied from 1 gives {en, fr}, and a data row
// copied from 0 keeps its key in front.
rt::Ref<rt::Array<StringRef>> CopyRow(TextAssetReader::Row* row, int32_t from)
{
    rt::Ref<rt::Array<StringRef>> copy = rt::NewArray<StringRef>(row->Count() - from);
    for (int32_t i = from; i < row->Count(); ++i)
        (*copy)[i - from] = row->GetAt(i);
    return copy;
}

// Tells the listeners that the language changed: the hook, then every UI root.
void NotifyLanguageChange()
{
    // The local reference keeps the hook alive while it runs, even if a listener clears or
    // replaces `changed`.
    if (rt::Ref<Localization::ChangeNotice> hook = Localization::changed)
        hook->Invoke();
    if (rt::Ref<Localization::RootBroadcast> broadcast = Localization::rootBroadcast)
        broadcast->Invoke(rt::NewStringUtf8(T::kLanguageMessage));
}
} // namespace

void Localization::Unload()
{
    loaded = false;
    languageNames = nullptr;
    pairs = rt::New<PairsTable>();
    rows = rt::New<RowsTable>();
    columnIndex = -1;
    // With no current language, the next `LoadTable` takes the stored preference again. The loader
    // and the listeners are not reset here.
    currentLanguage = nullptr;
    merging = false;
}

rt::Ref<Localization::Bytes> Localization::ResourceBytes(StringRef name)
{
    // A loader, once set, replaces the resource lookup entirely: when it answers null, `Resources`
    // is not tried.
    if (loader)
        return loader->Invoke(name);
    rt::Ref<TextAsset> asset = Resources::Load<TextAsset>(name);
    if (OlvexEngine::Object::op_Implicit(asset.get()))
        return asset->get_bytes();
    return nullptr;
}

bool Localization::EnsureLoaded(StringRef name)
{
    rt::Ref<Bytes> bytes;
    if (!loaded)
    {
        bytes = ResourceBytes(rt::NewStringUtf8(T::kTableResource));
        // Set even when no bytes were found, so the table resource is asked for once until
        // something resets the flag. On later calls `bytes` stays null, `LoadTable` answers false,
        // and control goes on to the language's own resource.
        loaded = true;
    }
    if (LoadTable(bytes, false))
        return true;
    if (sys::Str::IsNullOrEmpty(name))
        name = currentLanguage;
    if (sys::Str::IsNullOrEmpty(name))
        return false;
    rt::Ref<Bytes> own = ResourceBytes(name);
    if (!own)
        return false;
    LoadPairs(name, own);
    return true;
}

bool Localization::SwitchTo(StringRef name)
{
    if (!sys::Str::IsNullOrEmpty(name))
    {
        // Rows hold every language at once, so loading is needed only while there are none. With
        // one resource per language the rows stay empty, and each switch loads the pairs of the
        // language asked for.
        if (Rows()->get_Count() == 0 && !EnsureLoaded(name))
            return false;
        if (SelectColumn(name))
            return true;
    }
    // Reached after a pairs-only load, where `SelectColumn` fails for want of rows although the
    // texts are there.
    if (Pairs()->get_Count() > 0)
        return true;
    if (Rows()->get_Count() > 0 && HasNames())
    {
        // A language the table lacks: keep every text and serve the first language instead.
        Warn(T::kLanguageNotFound + rt::StringToUtf8(name.get()));
        // This also stores the first language as the preference and notifies. The answer is still
        // false, because the language asked for was not served.
        SelectColumn((*languageNames)[0]);
        return false;
    }
    if (sys::Str::IsNullOrEmpty(name))
        PlayerPrefs::DeleteKey(rt::NewStringUtf8(T::kLanguagePreference));
    return false;
}

bool Localization::SelectColumn(StringRef name)
{
    // A failed selection leaves -1, which makes `Get` search for the column again.
    columnIndex = -1;
    if (Rows()->get_Count() == 0 || !languageNames)
        return false;
    for (int32_t i = 0; i < languageNames->Length(); ++i)
    {
        if (!rt::StringEquals((*languageNames)[i].get(), name.get()))
            continue;
        // Pairs belong to no column, so entries of the previous language would still answer for
        // keys the rows lack. Texts added with `Put` are dropped here too.
        Pairs()->Clear();
        columnIndex = i;
        currentLanguage = name;
        PlayerPrefs::SetString(rt::NewStringUtf8(T::kLanguagePreference), name);
        NotifyLanguageChange();
        return true;
    }
    return false;
}

bool Localization::KnowsLanguage(StringRef name)
{
    if (!languageNames)
        return false;
    for (int32_t i = 0; i < languageNames->Length(); ++i)
        if (rt::StringEquals((*languageNames)[i].get(), name.get()))
            return true;
    return false;
}

void Localization::InstallPairs(StringRef language, rt::Ref<PairsTable> table)
{
    currentLanguage = language;
    PlayerPrefs::SetString(rt::NewStringUtf8(T::kLanguagePreference), language);
    pairs = table ? table : rt::Ref<PairsTable>(rt::New<PairsTable>());
    loaded = true;
    // The pairs' language becomes the only name in the list, so `Get` turns this -1 into column 0
    // on its next call.
    columnIndex = -1;
    languageNames = rt::NewArray<StringRef>(1);
    (*languageNames)[0] = language;
    NotifyLanguageChange();
}

void Localization::LoadAsset(rt::Ref<TextAsset> asset)
{
    if (!asset)
        rt::ThrowNullReference();
    rt::Ref<TextAssetReader> reader = rt::New<TextAssetReader>(asset);
    // The asset's name serves as the language name, and is stored as the preference.
    InstallPairs(asset->get_name(), reader->ReadPairs());
}

void Localization::LoadPairs(StringRef language, rt::Ref<Bytes> bytes)
{
    rt::Ref<TextAssetReader> reader = rt::New<TextAssetReader>(bytes);
    InstallPairs(language, reader->ReadPairs());
}

bool Localization::LoadTable(rt::Ref<TextAsset> asset, bool merge)
{
    return LoadTable(asset ? asset->get_bytes() : nullptr, merge);
}

bool Localization::LoadTable(rt::Ref<Bytes> bytes, bool merge)
{
    if (!bytes)
        return false;
    rt::Ref<TextAssetReader> reader = rt::New<TextAssetReader>(bytes);
    TextAssetReader::Row* header = reader->ReadRow();
    // A usable header needs the key title and at least one language. The check comes before any
    // change to the state, so a rejected file leaves the current texts alone.
    if (header == nullptr || header->Count() < 2)
        return false;
    // The first cell titles the key column; the rest name this file's languages.
    rt::Ref<Names> fileNames = CopyRow(header, 1);
    // Without a current language the merge branch below is closed, even when `merge` is true: the
    // file replaces the rows and the preference is read again.
    if (sys::Str::IsNullOrEmpty(currentLanguage))
        loaded = false;

    rt::Ref<Names> fileColumns;
    if (loaded && (merge || merging) && HasNames())
    {
        fileColumns = fileNames;
        for (int32_t f = 0; f < fileNames->Length(); ++f)
        {
            StringRef name = (*fileNames)[f];
            if (KnowsLanguage(name))
                continue;
            // A new language: every existing row gets the first language's text in its column.
            const int32_t n = languageNames->Length();
            rt::Ref<Names> grownNames = rt::NewArray<StringRef>(n + 1);
            for (int32_t i = 0; i < n; ++i)
                (*grownNames)[i] = (*languageNames)[i];
            (*grownNames)[n] = name;
            languageNames = grownNames;
            rt::Ref<RowsTable> grownRows = rt::New<RowsTable>();
            for (auto entry : *Rows())
            {
                Names* old = entry.value.get();
                rt::Ref<Names> values = rt::NewArray<StringRef>(n + 1);
                for (int32_t i = 0; i < n && old != nullptr && i < old->Length(); ++i)
                    (*values)[i] = (*old)[i];
                // With two languages, a row {a, b} becomes {a, b, a}, so a key this file does not
                // mention still has a text in the new language.
                if (old != nullptr && old->Length() > 0)
                    (*values)[n] = (*old)[0];
                grownRows->Add(entry.key, values);
            }
            rows = grownRows;
        }
    }
    else
    {
        Rows()->Clear();
        languageNames = rt::NewArray<StringRef>(fileNames->Length());
        if (!loaded)
        {
            // The file's first language is the default when no preference is stored.
            currentLanguage = PlayerPrefs::GetString(rt::NewStringUtf8(T::kLanguagePreference), (*fileNames)[0]);
            loaded = true;
        }
        for (int32_t i = 0; i < fileNames->Length(); ++i)
        {
            (*languageNames)[i] = (*fileNames)[i];
            if (rt::StringEquals((*fileNames)[i].get(), currentLanguage.get()))
                columnIndex = i;
        }
    }

    // Maps each language name to its slot in the table, which in a merge can differ from its
    // column in the file. It is built after the name list has grown, so new languages are
    // included.
    rt::Ref<Positions> positions = rt::New<Positions>();
    for (int32_t i = 0; i < languageNames->Length(); ++i)
        positions->set_Item((*languageNames)[i], i);
    for (;;)
    {
        TextAssetReader::Row* row = reader->ReadRow();
        // An empty row ends the reading, whereas a row with only its key cell blank is skipped.
        if (row == nullptr || row->Count() == 0)
            break;
        if (!sys::Str::IsNullOrEmpty(row->GetAt(0)))
            AddRow(CopyRow(row, 0).get(), fileColumns.get(), positions.get());
    }

    // A load made from inside the hook stops here, and the outer load finishes the notification.
    if (merging)
        return true;
    if (rt::Ref<ChangeNotice> hook = changed)
    {
        // A table loaded from inside the hook merges into this one and does not call it again.
        merging = true;
        // `NotifyLanguageChange` reads the same field, so a listener that switches language does
        // not call the hook again either.
        changed = nullptr;
        try
        {
            hook->Invoke();
        }
        catch (...)
        {
            // Without this, a listener that throws would leave the hook unset and `merging` on,
            // and later loads would return before notifying.
            changed = hook;
            merging = false;
            throw;
        }
        changed = hook;
        merging = false;
    }
    return true;
}

void Localization::AddRow(rt::Array<StringRef>* row, rt::Array<StringRef>* fileColumns, Positions* positions)
{
    if (row == nullptr || row->Length() < 2 || sys::Str::IsNullOrEmpty((*row)[0]))
        return;
    rt::Ref<Names> values = RowValues(row, fileColumns, positions);
    StringRef key = (*row)[0];
    if (Rows()->ContainsKey(key))
    {
        // The later row wins. Repeats are expected in a merge, so only a replacing load, which
        // passes no `fileColumns`, warns about them.
        Rows()->set_Item(key, values);
        if (fileColumns == nullptr)
            Warn(T::kDuplicateKeyLead + rt::StringToUtf8(key.get()) + T::kDuplicateKeyTail);
        return;
    }
    try
    {
        Rows()->Add(key, values);
    }
    catch (const rt::ManagedThrow& thrown)
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kAddKeyFailedLead + rt::StringToUtf8(key.get()) +
                                                              T::kAddKeyFailedMiddle +
                                                              rt::StringToUtf8(thrown.get()->get_Message().get()))));
    }
}

rt::Ref<Localization::Names> Localization::RowValues(rt::Array<StringRef>* row, rt::Array<StringRef>* fileColumns,
                                                     Positions* positions)
{
    const int32_t languages = languageNames ? languageNames->Length() : 0;
    if (fileColumns == nullptr)
    {
        rt::Ref<Names> values = EmptyValues(languages);
        // Cell 0 is the key, so language i reads cell i + 1. Cells beyond the last language are
        // ignored.
        for (int32_t i = 0; i < languages && i + 1 < row->Length(); ++i)
            (*values)[i] = (*row)[i + 1];
        return values;
    }
    rt::Ref<Names> values;
    // An existing row is edited in place through the shared reference. With a table of en, fr and
    // a file of fr, de, the row {k, x, y} writes x to slot 1 and y to slot 2, and the en text in
    // slot 0 stays.
    if (!Rows()->TryGetValue((*row)[0], values) || !values)
        values = EmptyValues(languages);
    // A row shorter than the file keeps its earlier texts in the columns it does not reach.
    for (int32_t i = 0; i < fileColumns->Length() && i + 1 < row->Length(); ++i)
    {
        int32_t slot = -1;
        if (positions->TryGetValue((*fileColumns)[i], slot) && slot >= 0 && slot < values->Length())
            (*values)[slot] = (*row)[i + 1];
    }
    return values;
}

Localization::StringRef Localization::get_CurrentLanguage()
{
    if (sys::Str::IsNullOrEmpty(currentLanguage))
    {
        SwitchTo(PreferredLanguage());
    }
    return currentLanguage;
}

void Localization::set_CurrentLanguage(StringRef value)
{
    if (rt::StringEquals(value.get(), currentLanguage.get()))
        return;
    // Set before the switch so that a load started by it keeps this language instead of reading
    // the stored preference.
    currentLanguage = value;
    SwitchTo(value);
}

rt::Ref<Localization::Names> Localization::get_LanguageNames()
{
    if (!loaded)
        EnsureLoaded(PreferredLanguage());
    return languageNames;
}

rt::Ref<Localization::RowsTable> Localization::get_Table()
{
    if (!loaded)
        EnsureLoaded(PreferredLanguage());
    return Rows();
}

void Localization::set_Table(rt::Ref<RowsTable> table)
{
    // A null table clears the flag, so the next query loads again. The language names and the
    // column stay as they are.
    loaded = !table.is_null_ref();
    rows = table ? table : rt::Ref<RowsTable>(rt::New<RowsTable>());
}

void Localization::Put(StringRef key, StringRef value)
{
    // Rows are looked up before pairs, so this text is hidden while a row has the same key.
    Pairs()->set_Item(key, value);
}

Localization::StringRef Localization::Get(StringRef key)
{
    if (!loaded)
        EnsureLoaded(PreferredLanguage());
    if (!HasNames())
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kNoLocalizationData)));
        return nullptr;
    }
    StringRef language = get_CurrentLanguage();
    if (columnIndex == -1)
    {
        for (int32_t i = 0; i < languageNames->Length() && columnIndex == -1; ++i)
            if (rt::StringEquals((*languageNames)[i].get(), language.get()))
                columnIndex = i;
    }
    if (columnIndex == -1)
    {
        // Recording the fallback as the current language keeps the warning from repeating on each
        // lookup. Unlike `SwitchTo`, this neither stores a preference nor notifies.
        columnIndex = 0;
        currentLanguage = (*languageNames)[0];
        Warn(T::kLanguageNotFound + rt::StringToUtf8(language.get()));
    }
    if (!key)
        rt::ThrowNullReference();
    StringRef variant = sys::Str::Concat({key, rt::NewStringUtf8(T::kVariantSuffix)});
    rt::Ref<Names> values;
    StringRef value;
    // A variant's text is returned even when empty; the fall back to the first language applies
    // only to the plain key below.
    if (Rows()->TryGetValue(variant, values) && values && columnIndex < values->Length())
        return (*values)[columnIndex];
    if (Pairs()->TryGetValue(variant, value))
        return value;
    if (Rows()->TryGetValue(key, values) && values && values->Length() > 0)
    {
        // An empty cell means untranslated: for {Hello, empty} with column 1 the answer is Hello.
        if (columnIndex < values->Length() && !sys::Str::IsNullOrEmpty((*values)[columnIndex]))
            return (*values)[columnIndex];
        return (*values)[0];
    }
    if (Pairs()->TryGetValue(key, value))
        return value;
    // An unknown key is returned as its own text, so use `Contains` to tell whether it exists.
    return key;
}

Localization::StringRef Localization::GetFormatted(StringRef key, rt::Ref<rt::Array<rt::Ref<rt::Object>>> values)
{
    return sys::Str::Format(Get(key), values);
}

bool Localization::Contains(StringRef key)
{
    // Loading goes through the setter, so a first query may also store the preference and notify
    // listeners.
    if (!loaded)
        set_CurrentLanguage(PreferredLanguage());
    if (!key)
        rt::ThrowNullReference();
    StringRef variant = sys::Str::Concat({key, rt::NewStringUtf8(T::kVariantSuffix)});
    return Rows()->ContainsKey(variant) || Pairs()->ContainsKey(variant) || Rows()->ContainsKey(key) ||
           Pairs()->ContainsKey(key);
}
