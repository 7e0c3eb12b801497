/*
 * Builds, decodes and encodes packets by walking a field table instead of per-record code. A
 * record's ctor sizes three arrays from its Layout, and Deserialize and Serialize then walk that
 * same Layout, moving one cursor per array, so a value's slot depends only on the fields before
 * it. Nested blocks are records too and go through the same methods recursively.
 * GameFrameInfoRequest stands apart and writes its fields by hand.
 */
#include "Game/Net/TableRecords.h"

#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(TableFrameRecord, "", rt::kGameImageName);
#define OLX_DEFINE_TABLE_RECORD(Name, ...) OLX_DEFINE_CLASS(Name, "", rt::kGameImageName);
OLX_TABLE_BLOCKS(OLX_DEFINE_TABLE_RECORD)
OLX_TABLE_RECORDS(OLX_DEFINE_TABLE_RECORD)
#undef OLX_DEFINE_TABLE_RECORD
OLX_DEFINE_CLASS(GameFrameInfoRequest, "", rt::kGameImageName);

namespace {

// Defined by exclusion, so a kind added to the enum counts as a number unless it is listed here,
// while the switches below send unknown kinds to their block branch.
bool IsNumber(TableFieldKind kind)
{
    return kind != TableFieldKind::Bytes && kind != TableFieldKind::Block29 && kind != TableFieldKind::Block31 &&
           kind != TableFieldKind::Entry6;
}

rt::Ref<TableFrameRecord> NewBlock(TableFieldKind kind)
{
    switch (kind)
    {
    case TableFieldKind::Block29: return rt::New<TableBlock29>();
    case TableFieldKind::Block31: return rt::New<TableBlock31>();
    default: return rt::New<TableEntry6>();
    }
}

}  // namespace

void TableFrameRecord::ctor()
{
    NetPacket::ctor();
    // The first pass only counts, because the arrays are created at their final length. For
    // TableRecordAD7, Entries6(24) and X29 give 25 blocks: the entries take slots 0 to 23 and X29
    // slot 24.
    int32_t numbers = 0, byteFields = 0, blocks = 0;
    for (const TableField& f : Layout())
    {
        if (IsNumber(f.kind))
            numbers += f.count;
        else if (f.kind == TableFieldKind::Bytes)
            ++byteFields;
        else
            blocks += f.count;
    }
    Numbers = rt::NewArray<int64_t>(numbers);
    ByteFields = rt::NewArray<rt::Ref<ByteArray>>(byteFields);
    Blocks = rt::NewArray<rt::Ref<TableFrameRecord>>(blocks);
    int32_t b = 0, k = 0;
    for (const TableField& f : Layout())
    {
        if (f.kind == TableFieldKind::Bytes)
            (*ByteFields)[b++] = rt::NewArray<uint8_t>(f.count);
        else if (!IsNumber(f.kind))
            for (int32_t i = 0; i < f.count; ++i)
                (*Blocks)[k++] = NewBlock(f.kind);
    }
}

void TableFrameRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    int32_t n = 0, b = 0, k = 0;
    for (const TableField& f : Layout())
    {
        // The array made in ctor is replaced here, so a reference taken earlier through BytesAt no
        // longer belongs to the record. Blocks are kept and refilled in place.
        if (f.kind == TableFieldKind::Bytes)
        {
            (*ByteFields)[b++] = ReadBytes(f.count);
            continue;
        }
        for (int32_t i = 0; i < f.count; ++i)
        {
            switch (f.kind)
            {
            case TableFieldKind::U8: (*Numbers)[n++] = ReadByte(); break;
            case TableFieldKind::Bool: (*Numbers)[n++] = ReadBool() ? 1 : 0; break;
            case TableFieldKind::U16: (*Numbers)[n++] = ReadUInt16(); break;
            case TableFieldKind::I32: (*Numbers)[n++] = ReadInt32(); break;
            case TableFieldKind::I64: (*Numbers)[n++] = ReadInt64(); break;
            default:
            {
                // A nested block is cut at its size and decoded on its own.
                rt::Ref<TableFrameRecord> block = (*Blocks)[k++];
                block->Deserialize(ReadBytes(TableFieldWidth(f.kind)));
                break;
            }
            }
        }
    }
}

rt::Ref<ByteArray> TableFrameRecord::Serialize()
{
    int32_t n = 0, b = 0, k = 0;
    for (const TableField& f : Layout())
    {
        if (f.kind == TableFieldKind::Bytes)
        {
            WriteBytes((*ByteFields)[b++], f.count);
            continue;
        }
        for (int32_t i = 0; i < f.count; ++i)
        {
            switch (f.kind)
            {
            // Slots are 64 bits wide and the cast keeps the low bits, so 300 goes out as 44.
            case TableFieldKind::U8: WriteByte(uint8_t((*Numbers)[n++])); break;
            case TableFieldKind::Bool: WriteByte((*Numbers)[n++] != 0 ? 1 : 0); break;
            case TableFieldKind::U16: WriteUInt16(int32_t((*Numbers)[n++])); break;
            case TableFieldKind::I32: WriteInt32(int32_t((*Numbers)[n++])); break;
            case TableFieldKind::I64: WriteInt64((*Numbers)[n++]); break;
            default:
            {
                rt::Ref<ByteArray> image = (*Blocks)[k++]->Serialize();
                WriteBytes(image, image->Length());
                break;
            }
            }
        }
    }
    return NetPacket::Serialize();
}

int32_t TableFrameRecord::FieldOffset(std::span<const TableField> fields, size_t fieldIndex)
{
    // Sums the fields before the index, which must not exceed the field count. In TableRecordAD1,
    // index 2 gives 8 + 2 = 10.
    return TableLayoutBytes(fields.first(fieldIndex));
}

rt::Ref<ByteArray> GameFrameInfoRequest::Serialize()
{
    // The widths add up to GetSize: 1 + 33 + 33 = 67.
    WriteByte(Value0);
    WriteText(DeviceId, 33);
    WriteText(Digest, 33);
    return NetPacket::Serialize();
}
