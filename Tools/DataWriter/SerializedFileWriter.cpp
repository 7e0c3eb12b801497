/*
 * Turns a layout of types, objects, script types and externals into the bytes of one serialized
 * file, for the format versions that CheckLayout accepts. The layout is checked before anything is
 * written; then objects are given their places, the metadata is written with those places, the
 * object data is copied in and the header is filled last. From version 9 the metadata stands
 * before the objects, earlier it stands after them. The placement record carries the offsets
 * between these steps, so PlaceObjects must run before WriteMetadata and CopyObjects.
 */
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <cstring>

namespace
{
// Appends values in the file's byte order; alignment counts from `origin`.
class ByteSink
{
public:
    // The sink keeps a reference and appends at the vector's end, so the vector must outlive it.
    // The origin is where the metadata begins, which makes the padding the same whether the
    // metadata stands alone or behind a header.
    ByteSink(std::vector<uint8_t>& out, bool bigEndian, size_t origin) : m_Out(out), m_Big(bigEndian), m_Origin(origin) {}

    // Writes as many bytes as T has, so the field types in the layout structs decide the widths in
    // the file; callers cast where the width must be fixed. The swap takes the host to be
    // little-endian: 0x01020304 lies in memory as 04 03 02 01 and is written as 01 02 03 04 for a
    // big-endian file.
    template <class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        if (m_Big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    // 16-byte values are four 32-bit words, each in the file's byte order.
    void PutWords(const void* value)
    {
        uint32_t words[4];
        memcpy(words, value, 16);
        for (uint32_t word : words)
            Put(word);
    }
    // The zero byte is the only end mark and no length is stored, so a text with a zero inside
    // would read as ending there.
    void PutString(const std::string& text)
    {
        m_Out.insert(m_Out.end(), text.begin(), text.end());
        m_Out.push_back(0);
    }
    void Align(size_t alignment)
    {
        while ((m_Out.size() - m_Origin) % alignment != 0)
            m_Out.push_back(0);
    }
    void PutPathID(uint32_t version, int64_t pathID)
    {
        // From version 14 an id is 64 bits wide and starts on a 4-byte boundary. The narrowing
        // cast for older versions loses nothing, because CheckLayout has refused ids that don't
        // fit.
        if (version >= 14)
        {
            Align(4);
            Put(pathID);
        }
        else
            Put(static_cast<int32_t>(pathID));
    }
    size_t Size() const { return m_Out.size(); }
    void PutBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
    }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Big;
    size_t m_Origin;
};

// Versions 10 and 12 on store a tree flat (nodes, then the name buffer); the others store it
// node by node, depth first, with the names inline.
void PutTree(ByteSink& sink, const TypeTree& tree, uint32_t version)
{
    if (version == 10 || version >= 12)
    {
        // Both sizes come first because the name buffer follows the nodes, and the nodes refer to
        // their names by offset.
        sink.Put(static_cast<uint32_t>(tree.NodeCount()));
        sink.Put(static_cast<uint32_t>(tree.StringBuffer().size()));
        for (int i = 0; i < tree.NodeCount(); ++i)
        {
            const TypeTreeNode& node = tree.Node(i);
            sink.Put(node.m_Version);
            sink.Put(node.m_Level);
            sink.Put(node.m_IsArray);
            sink.Put(node.m_TypeStrOffset);
            sink.Put(node.m_NameStrOffset);
            sink.Put(node.m_ByteSize);
            sink.Put(node.m_Index);
            sink.Put(node.m_MetaFlag);
        }
        sink.PutBytes(tree.StringBuffer().data(), tree.StringBuffer().size());
        return;
    }
    struct Recurse
    {
        static void Node(ByteSink& sink, const TypeTree& tree, int index)
        {
            const TypeTreeNode& node = tree.Node(index);
            sink.PutString(tree.GetString(node.m_TypeStrOffset));
            sink.PutString(tree.GetString(node.m_NameStrOffset));
            int32_t children = 0;
            // The child count is written before the children themselves, so the sibling chain is
            // walked once to count and again to write.
            for (int child = tree.FirstChildIndex(index); child != -1; child = tree.NextSiblingIndex(child))
                ++children;
            sink.Put(node.m_ByteSize);
            sink.Put(node.m_Index);
            // The array flag and the version are widened to 32 bits here, while the flat form
            // writes them in the node's own field widths.
            sink.Put(static_cast<int32_t>(node.m_IsArray));
            sink.Put(static_cast<int32_t>(node.m_Version));
            sink.Put(node.m_MetaFlag);
            sink.Put(children);
            for (int child = tree.FirstChildIndex(index); child != -1; child = tree.NextSiblingIndex(child))
                Node(sink, tree, child);
        }
    };
    // Node 0 is the root, so the tree must have at least one node.
    Recurse::Node(sink, tree, 0);
}

// Overwrites four bytes that must already exist. The header uses this order whatever the layout's
// byte order is: 20 becomes 00 00 00 14.
void PutBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}

bool Refuse(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// Refuses what the chosen version can't express, so that nothing is dropped or cut short in the
// output. Since only six versions pass, a later test such as v >= 13 means 14 or 15.
bool CheckLayout(const SerializedFileLayout& layout, std::string* error)
{
    const uint32_t v = layout.version;
    if (v != 5 && v != 8 && v != 10 && v != 11 && v != 14 && v != 15)
        return Refuse(error, "unsupported format version");
    if (v < 11)
        for (const WrittenObject& object : layout.objects)
            if (object.scriptTypeIndex != -1)
                return Refuse(error, "script-type indices need version 11 or later");
    if (v < 11 && !layout.scriptTypes.empty())
        return Refuse(error, "script types need version 11 or later");
    // WriteMetadata writes a type count of 0 in this case, so the types would be lost without a
    // word.
    if (v < 13 && !layout.types.empty() && !layout.typeTrees)
        return Refuse(error, "before version 13 a type table needs type trees");
    if (layout.typeTrees)
        for (const WrittenType& type : layout.types)
            if (type.tree == nullptr)
                return Refuse(error, "a type without its tree");
    // The cast gives back the same number only if it fits in 32 bits: 0x100000001 would become 1
    // and is refused.
    if (v < 14)
        for (const WrittenObject& object : layout.objects)
            if (object.pathID != static_cast<int32_t>(object.pathID))
                return Refuse(error, "path ids need 64 bits, which version 14 brings");
    return true;
}

void WriteMetadata(const SerializedFileLayout& layout, ByteSink& sink, size_t fileStart,
                   SerializedFilePlacement& placement)
{
    const uint32_t v = layout.version;
    if (v >= 7)
        sink.PutString(layout.engineVersion);
    if (v >= 8)
        sink.Put(layout.targetPlatform);
    if (v >= 13)
        sink.Put(uint8_t(layout.typeTrees ? 1 : 0));
    sink.Put(static_cast<int32_t>(v >= 13 || layout.typeTrees ? layout.types.size() : 0));
    if (v >= 13 || layout.typeTrees)
        for (const WrittenType& type : layout.types)
        {
            sink.Put(type.classID);
            if (v >= 13)
            {
                // A negative class id marks a type that carries a script hash as well, ahead of
                // its type hash.
                if (type.classID < 0)
                    sink.PutWords(&type.scriptHash);
                sink.PutWords(&type.typeHash);
            }
            if (layout.typeTrees)
                PutTree(sink, *type.tree, v);
        }
    if (v >= 7 && v <= 13)
        sink.Put(uint32_t(0));

    // Relative to the sink's whole vector, so the trial pass leaves a value without the header,
    // and the second pass replaces it with the offset in the file.
    placement.objectTableStart = static_cast<uint32_t>(sink.Size() - fileStart);
    sink.Put(static_cast<int32_t>(layout.objects.size()));
    for (size_t i = 0; i < layout.objects.size(); ++i)
    {
        const WrittenObject& object = layout.objects[i];
        sink.PutPathID(v, object.pathID);
        // Stored relative to the data offset, which is 0 before version 9, so there it is the
        // plain file offset.
        sink.Put(placement.objectStarts[i] - placement.dataOffset);
        sink.Put(static_cast<uint32_t>(object.data.size()));
        sink.Put(object.typeID);
        sink.Put(object.classID);
        sink.Put(object.scriptTypeIndex);
        if (v >= 15)
            sink.Put(object.extraByte);
    }
    if (v >= 11)
    {
        sink.Put(static_cast<int32_t>(layout.scriptTypes.size()));
        for (const WrittenScriptType& script : layout.scriptTypes)
        {
            sink.Put(script.localFileIndex);
            sink.PutPathID(v, script.pathID);
        }
    }
    sink.Put(static_cast<int32_t>(layout.externals.size()));
    for (const WrittenExternal& external : layout.externals)
    {
        if (v > 5)
            sink.PutString(external.discarded);
        if (v >= 5)
        {
            sink.PutWords(&external.guid);
            sink.Put(external.type);
        }
        sink.PutString(external.path);
    }
    if (v >= 5)
        sink.PutString(layout.trailing);
}

// Objects start on 8-byte boundaries counted from `dataOffset`; fills the starts.
void PlaceObjects(const SerializedFileLayout& layout, uint32_t dataOffset, uint32_t first,
                  SerializedFilePlacement& placement, uint32_t* end)
{
    uint32_t position = first;
    // Cleared because the newer layout calls this twice with the same placement.
    placement.objectStarts.clear();
    for (const WrittenObject& object : layout.objects)
    {
        // Rounds up the distance from `dataOffset`, not the position itself: with 64 and 77, 13
        // becomes 16 and the object starts at 80. `position` must not be below `dataOffset`, or
        // the unsigned difference wraps. An empty object takes no space, so the next one starts at
        // the same place.
        position = dataOffset + ((position - dataOffset + 7) & ~7u);
        placement.objectStarts.push_back(position);
        position += static_cast<uint32_t>(object.data.size());
    }
    *end = position;
}

void CopyObjects(const SerializedFileLayout& layout, const SerializedFilePlacement& placement, std::vector<uint8_t>& file)
{
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    for (size_t i = 0; i < layout.objects.size(); ++i)
        if (!layout.objects[i].data.empty())
            memcpy(file.data() + placement.objectStarts[i], layout.objects[i].data.data(), layout.objects[i].data.size());
}
} // namespace

std::vector<uint8_t> WriteSerializedFile(const SerializedFileLayout& layout, std::string* error,
                                         SerializedFilePlacement* placementOut)
{
    std::vector<uint8_t> file;
    // A refused layout gives an empty vector, which a written file never is, since it has at least
    // its header.
    if (!CheckLayout(layout, error))
        return file;
    SerializedFilePlacement placement;
    // Four 32-bit numbers, then the byte at 16 that newer versions use for the byte order, and
    // three bytes left zero.
    const uint32_t headerSize = 20;
    if (layout.version >= 9)
    {
        // Header, metadata, then the object data from a 16-byte boundary. Object starts
        // are known only once the metadata size is, so the metadata is written twice.
        std::vector<uint8_t> metadata;
        uint32_t end = 0;
        placement.dataOffset = 0;
        PlaceObjects(layout, 0, 0, placement, &end);
        {
            ByteSink sink(metadata, layout.bigEndian, 0);
            WriteMetadata(layout, sink, 0, placement);
        }
        // Rounds up to 16: with 100 bytes of metadata, 20 + 100 + 15 = 135 becomes 128. Offsets
        // relative to this value come out as in the trial pass, so the second writing has the same
        // size and still fits before the data.
        placement.dataOffset = (headerSize + static_cast<uint32_t>(metadata.size()) + 15) & ~15u;
        PlaceObjects(layout, placement.dataOffset, placement.dataOffset, placement, &end);
        file.assign(headerSize, 0);
        ByteSink sink(file, layout.bigEndian, headerSize);
        WriteMetadata(layout, sink, 0, placement);
        placement.metadataStart = headerSize;
        // Taken before the resize below, while the file still ends where the metadata does.
        placement.metadataSize = static_cast<uint32_t>(file.size()) - headerSize;
        file.resize(end > placement.dataOffset ? end : placement.dataOffset, 0);
        file[16] = layout.bigEndian ? 1 : 0;
    }
    else
    {
        // Objects from offset 0 (after the header), then the byte-order byte and the
        // metadata at the end of the file.
        uint32_t end = 0;
        placement.dataOffset = 0;
        // Places count from 0 but begin after the header, so the first object starts at 24, the
        // next multiple of 8 after 20.
        PlaceObjects(layout, 0, headerSize, placement, &end);
        file.assign(end, 0);
        placement.metadataStart = end;
        file.push_back(layout.bigEndian ? 1 : 0);
        // The metadata's alignment starts after the byte-order byte, but the recorded start and
        // size include that byte.
        ByteSink sink(file, layout.bigEndian, end + 1);
        WriteMetadata(layout, sink, 0, placement);
        placement.metadataSize = static_cast<uint32_t>(file.size()) - end;
    }
    CopyObjects(layout, placement, file);
    // The header comes last because its sizes are known only now; until then its bytes are zero.
    // These are 32-bit fields, so the whole file has to stay below 4 GB.
    PutBigEndian32(file, 0, placement.metadataSize);
    PutBigEndian32(file, 4, static_cast<uint32_t>(file.size()));
    PutBigEndian32(file, 8, layout.version);
    PutBigEndian32(file, 12, placement.dataOffset);
    if (placementOut)
        *placementOut = placement;
    return file;
}
