#pragma once
// Walks the bytes of a text resource line by line and reads two formats from them: key = value
// pairs, and comma-separated rows with quoted cells (a quoted cell may hold commas, doubled
// quotes and line breaks). The position only moves forward.
//
// `ReadRow` answers one list shared by every reader (`RowBuffer`): a row stays valid until the
// next row is read by any reader, so callers copy what they keep. A buffer that ends inside a
// quoted cell gives no row. Threads: main thread only (the shared row).

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

namespace OlvexEngine
{
class TextAsset;
}

class TextAssetReader : public rt::Object
{
    OLX_CLASS(TextAssetReader, rt::Object)
public:
    using Bytes = rt::Array<uint8_t>;
    using Row = FastList<rt::Ref<rt::String>>;
    using Pairs = sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>;

    rt::Ref<Bytes> buffer;
    int32_t position;

    static inline rt::Ref<Row> rowBuffer;
    static Row* RowBuffer();

    void ctor(rt::Ref<Bytes> bytes) { buffer = bytes; }
    void ctor(rt::Ref<OlvexEngine::TextAsset> asset);
    // A reader over the whole file; IOException-family errors of the class library propagate.
    static rt::Ref<TextAssetReader> OpenFile(rt::Ref<rt::String> path);

    bool HasMore() const { return buffer && position < buffer->Length(); }
    static rt::Ref<rt::String> DecodeLine(Bytes* bytes, int32_t start, int32_t count);
    rt::Ref<rt::String> NextLine() { return NextLine(true); }
    // With skip, control bytes (31 and below) before the line are passed over first.
    rt::Ref<rt::String> NextLine(bool skip);
    rt::Ref<Pairs> ReadPairs();
    Row* ReadRow();
};
