/*
 * Collects engine objects with their path ids, then serializes them in one pass when Build is
 * called. The adding calls only record pointers, ids and mappings, so everything a reference may
 * point to must be registered before Build. Build takes the objects in path id order, generates a
 * type tree for each, lets the object write its bytes and passes both to ConvertToStoredForm,
 * which rewrites the bytes in place. For each nonzero reference the walker calls back into
 * LocalIdentifierOf, which reads the maps the adding calls filled. The finished types and objects
 * go to WriteSerializedFile, and a failure comes back as an empty image.
 */
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
// Returns false in every case, so a caller can report and leave in one statement. A null `error`
// drops the text but not the failure.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// A cursor over one object's bytes that walks them node by node.
class StoredFormWalker
{
public:
    StoredFormWalker(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian, TranslateReference translate,
                     void* context, std::string* error)
        : m_Tree(tree), m_Bytes(bytes), m_Big(bigEndian), m_Translate(translate), m_Context(context), m_Error(error)
    {
    }

    bool Run()
    {
        // Node 0 is the root, and walking it visits the whole tree in the order the bytes were
        // written.
        if (!Walk(0))
            return false;
        // Leftover bytes mean that tree and data disagree, even though every single read
        // succeeded. Without this check a tree lacking its last field would go unnoticed.
        if (m_Position != m_Bytes.size())
            return Fail(m_Error, "the type tree describes fewer bytes than were written");
        return true;
    }

private:
    bool Take(size_t count, size_t* at)
    {
        // The comparison subtracts rather than adds, so a large count cannot overflow it. The
        // subtraction cannot wrap either, because m_Position never passes the end of the bytes:
        // this check and the one on alignment both hold it there.
        if (count > m_Bytes.size() - m_Position)
            return Fail(m_Error, "the type tree describes more bytes than were written");
        *at = m_Position;
        m_Position += count;
        return true;
    }
    void Swap(size_t at, size_t width)
    {
        // The bytes stay as written for a little-endian file. For a big-endian one a four-byte 1,
        // written as 01 00 00 00, becomes 00 00 00 01.
        if (m_Big)
            std::reverse(m_Bytes.begin() + at, m_Bytes.begin() + at + width);
    }
    bool Primitive(const TypeTreeNode& node)
    {
        const int32_t width = node.m_ByteSize;
        // Only these widths can be reversed as one number. A childless node of another size is
        // refused, since nothing tells how its bytes divide into values.
        if (width != 1 && width != 2 && width != 4 && width != 8)
            return Fail(m_Error, std::string("a field of type '") + m_Tree.GetString(node.m_TypeStrOffset) +
                                     "' has no children and no primitive width");
        size_t at = 0;
        if (!Take(static_cast<size_t>(width), &at))
            return false;
        Swap(at, static_cast<size_t>(width));
        return true;
    }
    bool Reference()
    {
        size_t at = 0;
        // A reference takes twelve bytes: four for the file index and eight for the path id. In
        // memory the first four hold the instance id instead.
        if (!Take(12, &at))
            return false;
        int32_t id = 0;
        memcpy(&id, &m_Bytes[at], 4);
        int32_t fileID = 0;
        int64_t pathID = 0;
        // Instance id 0 is the null reference. It skips the translation and is stored as file
        // index 0 with path id 0.
        if (id != 0 && !m_Translate(m_Context, id, &fileID, &pathID))
        {
            const Object* target = FindLoadedObject(id);
            return Fail(m_Error, "a reference to instance id " + std::to_string(id) +
                                     (target != nullptr ? std::string(" (") + Object::GetClassName(target) + " '" +
                                                              target->GetObjectName() + "')"
                                                        : std::string()) +
                                     ", which is neither in the file nor mapped to an external file");
        }
        memcpy(&m_Bytes[at], &fileID, 4);
        memcpy(&m_Bytes[at + 4], &pathID, 8);
        // The two parts are reversed separately, as they are two numbers. A reference mapped to
        // {2, 7} becomes 00 00 00 02 followed by seven zero bytes and 07 in a big-endian file.
        Swap(at, 4);
        Swap(at + 4, 8);
        return true;
    }
    bool Array(int node)
    {
        // An array node has two children in a fixed order: first the count, then one element that
        // serves as the pattern for all entries.
        const int sizeNode = m_Tree.FirstChildIndex(node);
        const int element = sizeNode == -1 ? -1 : m_Tree.NextSiblingIndex(sizeNode);
        if (element == -1)
            return Fail(m_Error, "an array node without its size and element");
        size_t at = 0;
        if (!Take(4, &at))
            return false;
        int32_t count = 0;
        // The count is copied out before the swap, because afterwards a big-endian file's bytes no
        // longer read as the number the loop needs.
        memcpy(&count, &m_Bytes[at], 4);
        Swap(at, 4);
        if (count < 0)
            return Fail(m_Error, "a negative array count");
        // The same element subtree is walked once per entry while m_Position moves on. A count of
        // 0 consumes nothing beyond its own four bytes.
        for (int32_t i = 0; i < count; ++i)
            if (!Walk(element))
                return false;
        return true;
    }
    // A packed colour's word holds the bytes r, g, b, a in that order in every file.
    bool IsPackedColorWord(int index) const
    {
        const int parent = m_Tree.ParentIndex(index);
        return parent != -1 && strcmp(m_Tree.GetString(m_Tree.Node(index).m_NameStrOffset), "rgba") == 0 &&
               strcmp(m_Tree.GetString(m_Tree.Node(parent).m_TypeStrOffset), "ColorRGBA") == 0;
    }
    bool Walk(int index)
    {
        const TypeTreeNode& node = m_Tree.Node(index);
        const char* type = m_Tree.GetString(node.m_TypeStrOffset);
        const int firstChild = m_Tree.FirstChildIndex(index);
        bool ok;
        // This test comes before the one for children. A reference must be translated as a unit,
        // and walking it as ordinary fields would leave the instance id in the file.
        if (strncmp(type, "PPtr<", 5) == 0)
            ok = Reference();
        else if (firstChild == -1 && IsPackedColorWord(index))
        {
            // The word is stepped over without Swap, which keeps its byte order the same in both
            // kinds of file.
            size_t at = 0;
            ok = Take(4, &at);
        }
        else if (node.m_IsArray)
            ok = Array(index);
        else if (firstChild == -1)
            ok = Primitive(node);
        else
        {
            ok = true;
            for (int child = firstChild; ok && child != -1; child = m_Tree.NextSiblingIndex(child))
                ok = Walk(child);
        }
        if (ok && (node.m_MetaFlag & kAlignBytesFlag))
        {
            // Rounds up to a multiple of four, counted from the start of this object's bytes: 5
            // becomes 8, and 8 stays 8. It runs after the node's content, so an array is padded
            // once behind its last element.
            const size_t aligned = (m_Position + 3) & ~size_t(3);
            if (aligned > m_Bytes.size())
                return Fail(m_Error, "alignment past the written bytes");
            m_Position = aligned;
        }
        return ok;
    }

    const TypeTree& m_Tree;
    std::vector<uint8_t>& m_Bytes;
    bool m_Big;
    TranslateReference m_Translate;
    void* m_Context;
    std::string* m_Error;
    // Offset of the next unread byte. It only moves forward, and the recursive calls share it.
    size_t m_Position = 0;
};
} // namespace

bool ConvertToStoredForm(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian,
                         TranslateReference translate, void* context, std::string* error)
{
    // A lone root would be taken for a primitive and fail, either for its width or for want of
    // bytes, so the empty object is accepted before the walk.
    if (tree.NodeCount() <= 1 && tree.FirstChildIndex(0) == -1 && bytes.empty())
        return true; // an object that stores nothing
    StoredFormWalker walker(tree, bytes, bigEndian, translate, context, error);
    return walker.Run();
}

void DestroyWrittenObjects(const std::vector<Object*>& objects)
{
    // By id: a game object's destruction takes its components, which the list may also name.
    std::vector<InstanceID> ids;
    for (Object* object : objects)
        if (object != nullptr)
            ids.push_back(object->GetInstanceID());
    // Each id is looked up again just before use, since an earlier destruction may have removed
    // the object and a kept pointer would dangle. Duplicates in the list are harmless for the same
    // reason.
    for (InstanceID id : ids)
        if (Object* object = FindLoadedObject(id); object != nullptr && object->GetClassID() == kClassID_GameObject)
            DestroyObjectImmediateChecked(object, 0);
    for (InstanceID id : ids)
        if (Object* object = FindLoadedObject(id))
            DestroyObjectNow(object);
}

ObjectFileBuilder::ObjectFileBuilder(uint32_t version, bool bigEndian, bool typeTrees)
{
    m_Layout.version = version;
    m_Layout.bigEndian = bigEndian;
    m_Layout.typeTrees = typeTrees;
    m_Layout.engineVersion = kEngineVersionString;
    m_Layout.targetPlatform = kSerializedTargetPlatform;
}

ObjectFileBuilder::~ObjectFileBuilder()
{
    for (Object* object : m_Owned)
        DestroyObjectNow(object);
}

int64_t ObjectFileBuilder::AddOwnedObject(Object* object, int64_t pathID, int16_t scriptTypeIndex)
{
    if (object == nullptr)
        return 0;
    // Ownership is taken before AddObject can refuse, so a rejected object is still destroyed with
    // the builder.
    m_Owned.push_back(object);
    return AddObject(*object, pathID, scriptTypeIndex);
}

int64_t ObjectFileBuilder::AddObject(Object& object, int64_t pathID, int16_t scriptTypeIndex)
{
    // Sets, not scans: fixtures of deep hierarchies add a hundred thousand objects.
    if (pathID == 0)
        pathID = m_PathIDs.empty() ? 1 : 1 + *m_PathIDs.rbegin();
    // Both ids are checked before anything is stored, which keeps the list, the map and the set in
    // step. With path ids 1, 2 and 10 in use, an automatic id is 11; gaps are not filled.
    if (m_PathOfObject.count(object.GetInstanceID()) != 0 || m_PathIDs.count(pathID) != 0)
        return 0;
    m_Objects.push_back(Added{&object, pathID, scriptTypeIndex});
    m_PathOfObject[object.GetInstanceID()] = pathID;
    m_PathIDs.insert(pathID);
    return pathID;
}

int32_t ObjectFileBuilder::AddExternalFile(const std::string& path, const EngineGUID& guid, int32_t type)
{
    WrittenExternal external;
    external.path = path;
    external.guid = guid;
    external.type = type;
    m_Layout.externals.push_back(external);
    // The size after the push is the one-based index. Index 0 stays free for this file itself, as
    // LocalIdentifierOf uses it. Equal paths are not merged here; ReferToFile does that.
    return static_cast<int32_t>(m_Layout.externals.size());
}

void ObjectFileBuilder::MapExternalObject(InstanceID id, int32_t fileIndex, int64_t pathID)
{
    m_ExternalObjects[id] = {fileIndex, pathID};
}

int32_t ObjectFileBuilder::ReferToFile(const std::string& path, const ObjectFileBuilder& other)
{
    int32_t fileIndex = 0;
    // Positions become one-based indices, so fileIndex 0 can mean "not found yet" and end the loop
    // at the first match.
    for (size_t i = 0; i < m_Layout.externals.size() && fileIndex == 0; ++i)
        if (m_Layout.externals[i].path == path)
            fileIndex = static_cast<int32_t>(i + 1);
    if (fileIndex == 0)
        fileIndex = AddExternalFile(path);
    // This copies the ids `other` holds now. Objects added to it later are not mapped until
    // ReferToFile is called again, which reuses the index and overwrites the old mappings.
    for (const auto& [id, pathID] : other.m_PathOfObject)
        MapExternalObject(id, fileIndex, pathID);
    return fileIndex;
}

Object* ObjectFileBuilder::FindObjectNamed(const std::string& name, int classID) const
{
    for (const Added& added : m_Objects)
        if (added.object->GetClassID() == classID && name == added.object->GetObjectName())
            return added.object;
    return nullptr;
}

Object* ObjectFileBuilder::FindObjectOfClass(int classID) const
{
    for (const Added& added : m_Objects)
        if (added.object->GetClassID() == classID)
            return added.object;
    return nullptr;
}

int64_t ObjectFileBuilder::PathIDOf(InstanceID id) const
{
    auto found = m_PathOfObject.find(id);
    return found != m_PathOfObject.end() ? found->second : 0;
}

int64_t ObjectFileBuilder::AddScriptObject(Object& object, InstanceID script, int64_t pathID)
{
    int32_t fileIndex = 0;
    int64_t scriptPath = 0;
    // The script must be resolvable first, because a script type is identified by the file index
    // and path id of its asset.
    if (!LocalIdentifierOf(script, &fileIndex, &scriptPath))
        return 0;
    int16_t index = -1;
    for (size_t i = 0; i < m_Layout.scriptTypes.size(); ++i)
        if (m_Layout.scriptTypes[i].localFileIndex == fileIndex && m_Layout.scriptTypes[i].pathID == scriptPath)
            index = static_cast<int16_t>(i);
    // A new entry is made only for a script not seen before. Objects of one script thus get one
    // index, and with it one type key in Build.
    if (index == -1)
        index = AddScriptType(fileIndex, scriptPath);
    return AddObject(object, pathID, index);
}

int64_t ObjectFileBuilder::AddOwnedScriptObject(Object* object, InstanceID script, int64_t pathID)
{
    if (object == nullptr)
        return 0;
    m_Owned.push_back(object);
    return AddScriptObject(*object, script, pathID);
}

int16_t ObjectFileBuilder::AddScriptType(int32_t localFileIndex, int64_t pathID)
{
    m_Layout.scriptTypes.push_back(WrittenScriptType{localFileIndex, pathID});
    return static_cast<int16_t>(m_Layout.scriptTypes.size() - 1);
}

bool ObjectFileBuilder::LocalIdentifierOf(InstanceID id, int32_t* fileID, int64_t* pathID) const
{
    // Objects of this file win over an external mapping of the same id. When neither map knows the
    // id, both outputs are left untouched.
    auto local = m_PathOfObject.find(id);
    if (local != m_PathOfObject.end())
    {
        *fileID = 0;
        *pathID = local->second;
        return true;
    }
    auto external = m_ExternalObjects.find(id);
    if (external == m_ExternalObjects.end())
        return false;
    *fileID = external->second.first;
    *pathID = external->second.second;
    return true;
}

std::vector<uint8_t> ObjectFileBuilder::Build(std::string* error, SerializedFilePlacement* placement)
{
    // Results of an earlier Build are dropped, so it can be called again after more objects were
    // added. The types go before m_Trees because they point into the trees it owns.
    m_Layout.types.clear();
    m_Layout.objects.clear();
    m_Trees.clear();
    std::vector<Added> ordered = m_Objects;
    // Sorts a copy by path id. m_Objects keeps the order of adding, on which the Find methods and
    // ForEachObject depend.
    std::sort(ordered.begin(), ordered.end(), [](const Added& a, const Added& b) { return a.pathID < b.pathID; });
    const auto translate = [](void* self, InstanceID id, int32_t* fileID, int64_t* pathID) {
        // The lambda captures nothing, so it converts to the plain function pointer
        // TranslateReference; the builder travels as the context argument.
        return static_cast<ObjectFileBuilder*>(self)->LocalIdentifierOf(id, fileID, pathID);
    };
    for (const Added& added : ordered)
    {
        Object& object = *added.object;
        const int classID = object.ClassIDOfInstance();
        // A script's objects carry its managed fields: their type is the script type, not the class.
        const int32_t typeID = added.scriptTypeIndex >= 0 ? -1 - added.scriptTypeIndex : classID;
        auto tree = std::make_unique<TypeTree>();
        GenerateTypeTree(object, *tree, 0);
        auto known = m_Trees.find(typeID);
        // The first object of a type supplies the tree that is kept. Later ones must match it,
        // since the file describes all of them with that single tree.
        if (known == m_Trees.end())
            known = m_Trees.emplace(typeID, std::move(tree)).first;
        else if (!CompareTypeTrees(known->second->Root(), tree->Root()))
        {
            Fail(error, "two objects of type " + std::to_string(typeID) + " generate different type trees");
            return {};
        }

        dynamic_array<uint8_t> written(kMemSerialization);
        WriteObjectToVector(object, written, 0);
        WrittenObject stored;
        stored.pathID = added.pathID;
        stored.typeID = typeID;
        stored.classID = static_cast<uint16_t>(classID);
        stored.scriptTypeIndex = added.scriptTypeIndex;
        stored.data.assign(written.begin(), written.end());
        if (!ConvertToStoredForm(*known->second, stored.data, m_Layout.bigEndian, translate, this, error))
        {
            // The walker knows only the bytes, so the path id is put in front here to tell which
            // object failed.
            if (error)
                *error = "object " + std::to_string(added.pathID) + ": " + *error;
            return {};
        }
        m_Layout.objects.push_back(std::move(stored));
    }
    // Files before version 13 have a type table only when they store trees.
    if (m_Layout.typeTrees || m_Layout.version >= 13)
        for (const auto& [typeID, tree] : m_Trees)
        {
            WrittenType type;
            type.classID = typeID;
            // The tree is lent, not copied: m_Trees keeps it alive while WriteSerializedFile reads
            // it. The map's order puts script types, whose keys are negative, before native
            // classes.
            type.tree = tree.get();
            m_Layout.types.push_back(type);
        }
    return WriteSerializedFile(m_Layout, error, placement);
}

bool ObjectFileBuilder::BuildToFile(const std::string& path, std::string* error)
{
    const std::vector<uint8_t> image = Build(error);
    // An empty image is Build's sign of failure. Its reason is already in `error`, so no new text
    // replaces it.
    if (image.empty())
        return false;
    DiskFile file;
    // Closing counts as part of writing: if Close fails, the call fails like a failed Open or
    // Write.
    if (!file.Open(path.c_str(), kFileWrite, 0) || !file.Write(image.data(), image.size()) || !file.Close())
        return Fail(error, "cannot write '" + path + "'");
    return true;
}
