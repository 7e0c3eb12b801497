#pragma once
// The writer of serialized files: the header, the metadata block (type table, object
// table, script types, external files) and the object data, in any of the format
// versions the reader accepts (5, 8, 10, 11, 14 and 15) and in either byte order.
//
// Owns: nothing beyond its arguments; a call builds one file image in memory.
// Threads: any. Failures: a layout the chosen version cannot express (a type table without
// trees before version 13, script-type indices before version 11, 64-bit path ids before
// version 14) is refused: the result is empty and `error` says why.
//
// The object table is written in the order given, so that tests can build tables the
// reader must sort or refuse. Object bytes are written as given, already in the file's
// byte order.

#include "Runtime/Serialize/TypeTree.h"
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct WrittenType
{
    int32_t classID = 0;
    Hash128 scriptHash; // written only for negative class ids (version 13 and later)
    Hash128 typeHash;
    const TypeTree* tree = nullptr; // required when the layout stores type trees
};

struct WrittenObject
{
    int64_t pathID = 0;
    int32_t typeID = 0;
    uint16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t extraByte = 0; // version 15 and later
    std::vector<uint8_t> data;
};

struct WrittenScriptType
{
    int32_t localFileIndex = 0;
    int64_t pathID = 0;
};

struct WrittenExternal
{
    std::string discarded; // versions above 5 store a string before the reference
    EngineGUID guid;
    int32_t type = 0;
    std::string path;
};

struct SerializedFileLayout
{
    uint32_t version = 15;
    bool bigEndian = false;
    std::string engineVersion;   // versions 7 and later
    int32_t targetPlatform = 9;  // versions 8 and later
    bool typeTrees = false;
    std::vector<WrittenType> types;
    std::vector<WrittenObject> objects;
    std::vector<WrittenScriptType> scriptTypes; // versions 11 and later
    std::vector<WrittenExternal> externals;
    std::string trailing; // versions 5 and later
};

// Where the parts of a written file landed, for tests that corrupt one of them.
struct SerializedFilePlacement
{
    uint32_t metadataStart = 0;
    uint32_t metadataSize = 0;  // as in the header
    uint32_t objectTableStart = 0; // file offset of the object count
    uint32_t dataOffset = 0;
    std::vector<uint32_t> objectStarts; // file offsets, in layout order
};

std::vector<uint8_t> WriteSerializedFile(const SerializedFileLayout& layout, std::string* error = nullptr,
                                         SerializedFilePlacement* placement = nullptr);
