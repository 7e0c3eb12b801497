#pragma once
// Builds a serialized file from live engine objects: each object is written by its own
// direct-write operation and described by the type tree its class generates; the tree then
// guides turning the written bytes into the file's form (byte order, references as file-local
// {file index, path id}). The type table, object table, script types and external files follow,
// in any format version WriteSerializedFile accepts.
//
// Owns: the generated type trees and the objects given with AddOwnedObject (destroyed with the
// builder); other objects stay the caller's and must live until Build.
// Threads: main thread (objects are serialized in place).
// Failures: Build answers an empty image and says why in `error` when a layout cannot be
// expressed, when two objects of one class generate different trees, or when an object refers
// to an object that is neither in the file nor mapped to an external file.

#include "Runtime/Objects/BaseObject.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ObjectFileBuilder
{
public:
    ObjectFileBuilder(uint32_t version, bool bigEndian, bool typeTrees);
    ObjectFileBuilder(const ObjectFileBuilder&) = delete;
    ObjectFileBuilder& operator=(const ObjectFileBuilder&) = delete;
    ~ObjectFileBuilder();

    // Adds an object under `pathID` (0: one above the highest so far); answers its path id, or 0
    // when the object or the path id is already in the file.
    int64_t AddObject(Object& object, int64_t pathID = 0, int16_t scriptTypeIndex = -1);
    // As AddObject; the builder destroys the object (DestroyObjectNow) when it is destroyed,
    // whether or not it was added.
    int64_t AddOwnedObject(Object* object, int64_t pathID = 0, int16_t scriptTypeIndex = -1);
    // A file the objects refer into; answers its file index (1 for the first).
    int32_t AddExternalFile(const std::string& path, const EngineGUID& guid = EngineGUID(), int32_t type = 0);
    // References to `id` are stored as {fileIndex, pathID}.
    void MapExternalObject(InstanceID id, int32_t fileIndex, int64_t pathID);
    // Names `path` as an external file (once: a second call answers the first index) and stores
    // references to every object `other` holds as references into it, so objects of this file may
    // point at the other file's objects while both builders live.
    int32_t ReferToFile(const std::string& path, const ObjectFileBuilder& other);
    // The first object added here with that name and exactly that class; null when none.
    Object* FindObjectNamed(const std::string& name, int classID) const;
    // The first object added here of exactly that class; null when none.
    Object* FindObjectOfClass(int classID) const;
    // Calls `visit` with every object added here, in the order added.
    template <class F>
    void ForEachObject(F&& visit) const
    {
        for (const Added& added : m_Objects)
            visit(*added.object);
    }
    // The path id of an object added here, 0 for one that is not.
    int64_t PathIDOf(InstanceID id) const;
    // Answers the index objects give to name this script type.
    int16_t AddScriptType(int32_t localFileIndex, int64_t pathID);
    // Adds a script behaviour (or scriptable object) with its managed fields, naming the script
    // asset `script` as its script type; the asset must already be in the file or mapped to an
    // external file. Objects of one script share a type (and its tree) apart from other scripts'.
    // Answers the path id, or 0 when the object cannot be added or the script is unknown.
    int64_t AddScriptObject(Object& object, InstanceID script, int64_t pathID = 0);
    // As AddScriptObject; the builder destroys the object, whether or not it was added.
    int64_t AddOwnedScriptObject(Object* object, InstanceID script, int64_t pathID = 0);

    // Header fields the builder fills (engine version, target platform, trailing text) may be
    // changed here before Build; objects, types, script types and externals are the builder's.
    SerializedFileLayout& Layout() { return m_Layout; }

    std::vector<uint8_t> Build(std::string* error = nullptr, SerializedFilePlacement* placement = nullptr);
    // Builds and writes the image to a path of the file system; false with `error` set on failure.
    bool BuildToFile(const std::string& path, std::string* error = nullptr);

private:
    struct Added
    {
        Object* object;
        int64_t pathID;
        int16_t scriptTypeIndex;
    };
    bool LocalIdentifierOf(InstanceID id, int32_t* fileID, int64_t* pathID) const;

    SerializedFileLayout m_Layout;
    std::vector<Added> m_Objects;
    std::map<InstanceID, int64_t> m_PathOfObject;
    std::set<int64_t> m_PathIDs;
    std::map<InstanceID, std::pair<int32_t, int64_t>> m_ExternalObjects;
    std::map<int32_t, std::unique_ptr<TypeTree>> m_Trees;
    std::vector<Object*> m_Owned;
};

// Destroys live objects that were made to be written (not owned by a builder): game objects with
// their components first, as a scene's are destroyed, then whatever else of the list is still
// there. The list may hold components of those game objects.
void DestroyWrittenObjects(const std::vector<Object*>& objects);

// Turns bytes written by the direct writer in memory (references as {instance id, 0}) into the
// stored form of a file, walking them as `tree` describes: every primitive byte-reversed for a
// big-endian file, every reference replaced by what `translate` answers. False when the bytes
// do not match the tree or a reference cannot be translated (`error` says which).
typedef bool (*TranslateReference)(void* context, InstanceID id, int32_t* fileID, int64_t* pathID);
bool ConvertToStoredForm(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian,
                         TranslateReference translate, void* context, std::string* error);
