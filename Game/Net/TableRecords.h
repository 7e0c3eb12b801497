#pragma once
// Records of a running card game (main 400) and of the table's requests, in three families: AD
// (table controllers A and D), B and C. Each record is declared once, in OLX_TABLE_RECORDS below,
// as its field list in wire order; offsets, sizes, decoding and encoding all follow from it.
//
// Field kinds: U8, Bool, U16, I32, I64 (arrays: `count` consecutive values), Bytes(n), and the
// nested blocks Block29 (bytes[2], bytes[8] x 3, u8 x 3), Block31 (Block29 then bytes[2]) and
// Entry6 (u8, u8, u8, u16, u8), which are cut from the payload at their size and decoded alone.
//
// A decoded record keeps its values in three managed arrays, each in field order: every number
// (an array field gives one slot per element, booleans 0/1) in `Numbers`, every byte field in
// `ByteFields`, every nested block (an array gives one per element) in `Blocks`.
// Receivers pad a short payload to GetSize first (see NetPacket.h for what a short read gives).
// Threads: one record belongs to one thread at a time.
#include <cstddef>
#include <span>

#include "Game/Net/LogonRecords.h"

using Int64Array = rt::Array<int64_t>;

enum class TableFieldKind : uint8_t
{
    U8,
    Bool,
    U16,
    I32,
    I64,
    Bytes,
    Block29,
    Block31,
    Entry6
};

struct TableField
{
    TableFieldKind kind;
    uint16_t count;  // array length; for Bytes the byte count
};

namespace table_fields {
constexpr TableField U8{TableFieldKind::U8, 1};
constexpr TableField Bool{TableFieldKind::Bool, 1};
constexpr TableField U16{TableFieldKind::U16, 1};
constexpr TableField I32{TableFieldKind::I32, 1};
constexpr TableField I64{TableFieldKind::I64, 1};
constexpr TableField X29{TableFieldKind::Block29, 1};
constexpr TableField Y31{TableFieldKind::Block31, 1};
constexpr TableField Bytes(uint16_t n) { return {TableFieldKind::Bytes, n}; }
constexpr TableField Array(TableField f, uint16_t n) { return {f.kind, n}; }
constexpr TableField Entries6(uint16_t n) { return {TableFieldKind::Entry6, n}; }
}  // namespace table_fields

// Wire bytes of one element of a field kind.
constexpr int32_t TableFieldWidth(TableFieldKind kind)
{
    switch (kind)
    {
    case TableFieldKind::U8: case TableFieldKind::Bool: case TableFieldKind::Bytes: return 1;
    case TableFieldKind::U16: return 2;
    case TableFieldKind::I32: return 4;
    case TableFieldKind::I64: return 8;
    case TableFieldKind::Block29: return 29;
    case TableFieldKind::Block31: return 31;
    case TableFieldKind::Entry6: return 6;
    }
    return 0;
}

constexpr int32_t TableLayoutBytes(std::span<const TableField> fields)
{
    int32_t n = 0;
    for (const TableField& f : fields)
        n += TableFieldWidth(f.kind) * f.count;
    return n;
}

// The base of every record declared here.
class TableFrameRecord : public NetPacket
{
    OLX_CLASS(TableFrameRecord, NetPacket)

public:
    rt::Ref<Int64Array> Numbers;
    rt::Ref<rt::Array<rt::Ref<ByteArray>>> ByteFields;
    rt::Ref<rt::Array<rt::Ref<TableFrameRecord>>> Blocks;

    // Creates the three arrays at their lengths, byte fields zeroed, blocks constructed.
    void ctor();
    virtual std::span<const TableField> Layout() const { return {}; }
    virtual int32_t Size() const { return 0; }

    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;

    int64_t Number(int32_t index) { return (*Numbers)[index]; }
    void SetNumber(int32_t index, int64_t value) { (*Numbers)[index] = value; }
    rt::Ref<ByteArray> BytesAt(int32_t index) { return (*ByteFields)[index]; }
    rt::Ref<TableFrameRecord> BlockAt(int32_t index) { return (*Blocks)[index]; }

    // The wire offset of the field at `fieldIndex` of `fields`.
    static int32_t FieldOffset(std::span<const TableField> fields, size_t fieldIndex);
};

// The nested blocks.
#define OLX_TABLE_BLOCKS(X)                                                                 \
    X(TableBlock29, 29, 29, Bytes(2), Bytes(8), Bytes(8), Bytes(8), U8, U8, U8)                \
    X(TableBlock31, 31, 31, Bytes(2), Bytes(8), Bytes(8), Bytes(8), U8, U8, U8, Bytes(2))      \
    X(TableEntry6, 6, 6, U8, U8, U8, U16, U8)

// Name, declared size (GetSize), bytes the fields take, fields.
#define OLX_TABLE_RECORDS(X)                                                                                   \
    X(TableRecordAD1, 68, 68, I64, U16, U8, U16, Bytes(26), X29)                                                \
    X(TableRecordAD2, 39, 39, I64, U16, U8, U16, Bytes(26))                                                     \
    X(TableRecordAD3, 10, 10, U16, U16, U8, U8, U8, U16, U8)                                                    \
    X(TableRecordAD4, 36, 36, U16, U8, U8, U16, U8, X29)                                                        \
    X(TableRecordAD5, 10, 10, I64, U16)                                                                         \
    X(TableRecordAD6, 103, 103, I64, U16, U16, U8, Bytes(36), Bytes(3), U8, U8, Bytes(8), U8, Bytes(8), U16, U8, \
      X29)                                                                                                      \
    X(TableRecordAD7, 357, 357, I64, U16, U16, U8, U8, U16, U8, Bytes(3), Bytes(102), U8, Bytes(36), Bytes(3),    \
      U8, Bytes(3), Entries6(24), U8, Bytes(8), U8, Bytes(8), X29)                                              \
    X(TableRecordAD8, 3, 3, U16, U8)                                                                            \
    X(TableRecordAD9, 5, 5, U8, Bytes(2), U16)                                                                  \
    X(TableRecordAD10, 36, 36, U8, Bytes(2), U8, U16, Bool, X29)                                                \
    X(TableRecordAD11, 33, 33, U16, U8, U8, X29)                                                                \
    X(TableRecordAD12, 190, 190, U8, U16, Array(I64, 3), Bytes(3), Bytes(108), U8, I64, U16, Bool, U16, I32,     \
      Bytes(5), X29)                                                                                            \
    X(TableRecordAD13, 3, 3, Bytes(3))                                                                          \
    X(TableRecordB1, 47, 47, I64, U16, U8, U16, Bytes(5), X29)                                                  \
    X(TableRecordB2, 18, 18, I64, U16, U8, U16, Bytes(5))                                                       \
    X(TableRecordB3, 10, 10, U16, U16, U8, U8, U8, U16, U8)                                                     \
    X(TableRecordB4, 38, 38, U16, U8, U8, U16, U8, Bool, Bool, X29)                                             \
    X(TableRecordB5, 10, 10, I64, U16)                                                                          \
    X(TableRecordB6, 108, 108, I64, U16, U16, U8, Bytes(36), Bytes(8), U8, U8, Bytes(8), U8, Bytes(8), U16, U8,  \
      X29)                                                                                                      \
    X(TableRecordB7, 854, 854, I64, U16, U16, U8, U8, U16, U8, Bytes(8), Bytes(272), U8, Bytes(36), Bytes(8),     \
      U8, Bytes(8), Entries6(64), U8, Bytes(8), U8, Bytes(8), X29, Bytes(8), Array(I64, 8))                     \
    X(TableRecordB8, 3, 3, U16, U8)                                                                             \
    X(TableRecordB9, 5, 5, U8, Bytes(2), U16)                                                                   \
    X(TableRecordB10, 36, 36, U8, Bytes(2), U8, U16, Bool, X29)                                                 \
    X(TableRecordB11, 33, 33, U16, U8, U8, X29)                                                                 \
    X(TableRecordB12, 443, 443, U8, U16, Array(I64, 8), Bytes(8), Bytes(288), U8, I64, U16, Bool, U16,           \
      Array(I32, 8), Bytes(5), X29)                                                                             \
    X(TableRecordB13, 64, 64, Array(I64, 8))                                                                    \
    X(TableRecordB14, 8, 8, Bytes(8))                                                                           \
    X(TableRecordC1, 70, 70, I64, U16, U8, U16, Bytes(26), Y31)                                                 \
    X(TableRecordC2, 39, 39, I64, U16, U8, U16, Bytes(26))                                                      \
    X(TableRecordC3, 11, 11, U16, U16, U8, U8, U8, U16, U8, Bool)                                               \
    X(TableRecordC4, 38, 39, U16, U8, U8, U16, U8, Y31, Bool)                                                   \
    X(TableRecordC5, 10, 10, I64, U16)                                                                          \
    X(TableRecordC6, 110, 110, I64, U16, U16, U8, Bytes(36), Bytes(3), U8, U8, Bytes(8), U8, Bytes(8), U16, U8,  \
      Y31, Bytes(2), Array(Bool, 3))                                                                            \
    X(TableRecordC7, 364, 364, I64, U16, U16, U8, U8, U16, U8, Bytes(3), Bytes(102), U8, Bytes(36), Bytes(3),    \
      U8, Bytes(3), Entries6(24), U8, Bytes(8), U8, Bytes(8), Y31, Bytes(2), Bytes(3))                          \
    X(TableRecordC8, 3, 3, U16, U8)                                                                             \
    X(TableRecordC9, 5, 5, U8, Bytes(2), U16)                                                                   \
    X(TableRecordC10, 38, 38, U8, Bytes(2), U8, U16, Bool, Y31)                                                 \
    X(TableRecordC11, 35, 35, U16, U8, U8, Y31)                                                                 \
    X(TableRecordC12, 192, 192, U8, U16, Array(I64, 3), Bytes(3), Bytes(108), U8, I64, U16, Bool, U16, I32,      \
      Bytes(5), Y31)                                                                                            \
    X(TableRecordC13, 3, 3, U16, Bool)                                                                          \
    /* requests of the table controllers */                                                                     \
    X(TableRequestAD1, 1, 1, U8)                                                                                \
    X(TableRequestB1, 1, 1, U8)                                                                                 \
    X(TableRequestC1, 1, 1, U8)                                                                                 \
    X(TableByteRecordA, 2, 2, U8, U8)                                                                           \
    X(TableRequestB2, 2, 2, U8, U8)                                                                             \
    X(TableCardRecordA, 5, 5, Array(U8, 5))                                                                     \
    X(TableByteRecordB, 2, 2, U8, U8)                                                                           \
    X(TableRequestB3, 2, 2, U8, U8)                                                                             \
    X(TableCardRecordB, 5, 5, Array(U8, 5))                                                                     \
    X(TableRequestC4, 3, 3, U16, U8)

// Layouts first, in a namespace of their own so the field names stay out of the global one.
#define OLX_DECLARE_TABLE_LAYOUT(Name, DeclaredSize, FieldBytes, ...)                                        \
    inline constexpr TableField Name[] = {__VA_ARGS__};                                                      \
    static_assert(TableLayoutBytes(Name) == FieldBytes, #Name ": fields and size disagree");

namespace table_layouts {
using namespace table_fields;
OLX_TABLE_BLOCKS(OLX_DECLARE_TABLE_LAYOUT)
OLX_TABLE_RECORDS(OLX_DECLARE_TABLE_LAYOUT)
}  // namespace table_layouts

#define OLX_DECLARE_TABLE_RECORD(Name, DeclaredSize, FieldBytes, ...)                                        \
    class Name : public TableFrameRecord                                                                     \
    {                                                                                                        \
        OLX_CLASS(Name, TableFrameRecord)                                                                    \
                                                                                                             \
    public:                                                                                                  \
        static int32_t GetSize() { return DeclaredSize; }                                                    \
        std::span<const TableField> Layout() const override { return table_layouts::Name; }                  \
        int32_t Size() const override { return DeclaredSize; }                                               \
    };

OLX_TABLE_BLOCKS(OLX_DECLARE_TABLE_RECORD)
OLX_TABLE_RECORDS(OLX_DECLARE_TABLE_RECORD)

// The frame info request a table sends when it is idle (401/1, 67 bytes).
class GameFrameInfoRequest : public NetPacket
{
    OLX_CLASS(GameFrameInfoRequest, NetPacket)

public:
    uint8_t Value0;
    rt::Ref<rt::String> DeviceId;
    rt::Ref<rt::String> Digest;

    static int32_t GetSize() { return 67; }
    rt::Ref<ByteArray> Serialize() override;
};
