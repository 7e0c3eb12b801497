#pragma once
// The toolkit's text table: text keys to the text of the current language. The table comes from a
// comma-separated resource (a header row of language names, then one row per key) or from a
// per-language file of key = value pairs; the chosen language is kept in the preferences. A
// language change calls the `Changed` hook and tells every UI root (`rootBroadcast`).
//
// Results: `Get` falls back to the first language's text when the current one has none, and to the
// key itself when no table has it; with no data at all it logs an error and answers null.
// Switching to a language no table has keeps the tables and falls back to the first language
// with a warning (the loaded texts are never thrown away by a bad language name).
// Threads: main thread only; all state is static.

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

namespace OlvexEngine
{
class TextAsset;
}

class Localization : public rt::Object
{
    OLX_CLASS(Localization, rt::Object)
public:
    using StringRef = rt::Ref<rt::String>;
    using Bytes = rt::Array<uint8_t>;
    using Names = rt::Array<StringRef>;
    using BytesLoader = rt::Delegate<rt::Ref<Bytes>(StringRef)>;
    using ChangeNotice = rt::Delegate<void()>;
    using RootBroadcast = rt::Delegate<void(StringRef)>;
    using PairsTable = sys::Dictionary<StringRef, StringRef>;
    using RowsTable = sys::Dictionary<StringRef, rt::Ref<Names>>;

    // Supplies the bytes of a named resource; without it they come from the engine's resources.
    static inline rt::Ref<BytesLoader> loader;
    static inline rt::Ref<ChangeNotice> changed;
    static inline bool loaded = false;
    static inline rt::Ref<Names> languageNames;
    static inline rt::Ref<PairsTable> pairs;
    static inline rt::Ref<RowsTable> rows;
    static inline int32_t columnIndex = -1;
    static inline StringRef currentLanguage;
    static inline bool merging = false;
    // Sends a message by name to every UI root; the kit's roots install it when they exist.
    static inline rt::Ref<RootBroadcast> rootBroadcast;

    static StringRef Get(StringRef key);
    static StringRef GetFormatted(StringRef key, rt::Ref<rt::Array<rt::Ref<rt::Object>>> values);
    static StringRef Lookup(StringRef key) { return Get(key); }
    static bool Contains(StringRef key);
    static bool get_IsActive() { return true; }
    static StringRef get_CurrentLanguage();
    static void set_CurrentLanguage(StringRef value);
    static rt::Ref<Names> get_LanguageNames();
    static rt::Ref<RowsTable> get_Table();
    static void set_Table(rt::Ref<RowsTable> table);
    static void LoadAsset(rt::Ref<OlvexEngine::TextAsset> asset);
    static void LoadPairs(StringRef language, rt::Ref<Bytes> bytes);
    static void InstallPairs(StringRef language, rt::Ref<PairsTable> table);
    static bool LoadTable(rt::Ref<Bytes> bytes, bool merge);
    static bool LoadTable(rt::Ref<OlvexEngine::TextAsset> asset, bool merge);
    static void Put(StringRef key, StringRef value);
    static rt::Ref<BytesLoader> get_Loader() { return loader; }
    static void set_Loader(rt::Ref<BytesLoader> value) { loader = value; }
    static rt::Ref<ChangeNotice> get_Changed() { return changed; }
    static void set_Changed(rt::Ref<ChangeNotice> value) { changed = value; }
    // Back to the start state: nothing loaded, no language chosen (hooks are kept).
    static void Unload();

    // ---- Internal steps ----
    static bool EnsureLoaded(StringRef name);
    static bool SwitchTo(StringRef name);
    static bool SelectColumn(StringRef name);
    static bool KnowsLanguage(StringRef name);
    static void AddRow(rt::Array<StringRef>* row, rt::Array<StringRef>* fileColumns, sys::Dictionary<StringRef, int32_t>* positions);
    static rt::Ref<Names> RowValues(rt::Array<StringRef>* row, rt::Array<StringRef>* fileColumns,
                                    sys::Dictionary<StringRef, int32_t>* positions);
    static rt::Ref<Bytes> ResourceBytes(StringRef name);
};
