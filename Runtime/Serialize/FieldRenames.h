#pragma once
// The field-rename table: for (type name, current field name), the old names a field had in
// older data, so the converting read finds it under any of them.
//
// Keys compare byte-wise, type name first; the old names of one key form an ordered set. With
// owns-names set, old names are copied (label Serialization) on registration; otherwise the
// given texts are referenced and must outlive the table. The process-wide table is created by
// a start-up hook and destroyed at shutdown.
// Threads: written during start-up only, read by loading afterwards.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>

class FieldRenameTable
{
public:
    struct Row
    {
        const char* typeName;
        const char* currentName;
        const char* oldName;
    };
    // The old names of one key, in byte-wise order.
    struct Set
    {
        const Row* first = nullptr;
        size_t count = 0;
        bool Contains(const char* name) const;
    };

    explicit FieldRenameTable(bool ownsNames, MemoryLabel label = kMemSerialization);
    ~FieldRenameTable();
    FieldRenameTable(const FieldRenameTable&) = delete;
    FieldRenameTable& operator=(const FieldRenameTable&) = delete;

    void Register(const char* typeName, const char* oldName, const char* currentName);
    // Null count when the key has no entry.
    Set Find(const char* typeName, const char* currentName) const;
    size_t RowCount() const { return m_Rows.size(); }

private:
    bool m_OwnsNames;
    MemoryLabel m_Label;
    dynamic_array<Row> m_Rows;
};

// The process-wide table; null outside the hook's lifetime.
FieldRenameTable* GetFieldRenameTable();
void CreateFieldRenameTable();
void DestroyFieldRenameTable();

// Adds to the process-wide table (created when missing).
void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName);
// The set of (type, current name) in table, or an empty set when the table is null.
FieldRenameTable::Set FindFieldRenames(const FieldRenameTable* table, const char* typeName, const char* currentName);
// The renames of the engine's own classes; the start-up hook registers them after creating the table.
void RegisterEngineFieldRenames();
