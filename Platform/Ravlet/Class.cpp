// Class records, images and the name tables.

#include "Platform/Ravlet/Class.h"

#include <atomic>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Platform/Ravlet/String.h"
#include "Services/Memory/MemoryRouter.h"

namespace rt {

namespace {

// Builds class records, groups them into images and answers lookups by name. AutoRegister queues
// getters in a single process-wide registry. ForceAllClasses later runs the queued getters, and a
// registration goes through CreateClassRecord, fills in the record and ends with
// PublishClassRecord, which enters it in the name tables. Name searches by image force pending
// registrations first and then read the tables under the registry mutex. Array classes and Type
// objects are instead made on demand and cached in atomics on the class record. The remaining code
// walks finished records: bases, interfaces, members, attributes and field layout.
struct NameKey
{
    std::string namespaze;
    std::string name;
    bool operator<(const NameKey& o) const
    {
        // The namespace decides first and the name only breaks ties, so ("A", "Z") sorts before
        // ("B", "A").
        int c = namespaze.compare(o.namespaze);
        return c != 0 ? c < 0 : name < o.name;
    }
};

struct ImageTables
{
    std::map<NameKey, const ClassRecord*> classes;
};

struct Registry
{
    Mutex mutex;
    // Held by pointer so an Image keeps its address when the vector grows; records and the tables
    // below refer to images by that address.
    std::vector<std::unique_ptr<Image>> images;
    std::map<const Image*, ImageTables> tables;
    // Untyped addresses, so any pointer can be tested for membership without being dereferenced.
    std::unordered_set<const void*> records;
    // The transparent comparator lets a string_view be looked up without building a std::string.
    std::map<std::string, const ClassRecord*, std::less<>> byCppName;
    std::vector<ClassGetter> getters;
    // How many getters there are, and how many of the first ones have run to their end: those need
    // no second call.
    std::atomic<size_t> getterCount{0};
    std::atomic<size_t> gettersRun{0};
    std::atomic<size_t> published{0};
};

// Built on the first call, so AutoRegister constructors that run during static initialization find
// it whatever order the translation units start in.
Registry& TheRegistry()
{
    static Registry* registry = new Registry(); // lives for the whole process, like the records
    return *registry;
}


}  // namespace

// Copies the text with its terminator and does not merge duplicates: two calls with equal text
// give two pointers, so names must be compared by content, not by address.
const char* InternName(const std::string& text)
{
    auto* copy = static_cast<char*>(OLVEX_MALLOC(kMemScriptingNativeRuntime, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

FieldRecord* NewFieldRecord()
{
    return OLVEX_NEW(FieldRecord, kMemScriptingNativeRuntime)();
}

MethodRecord* NewMethodRecord()
{
    return OLVEX_NEW(MethodRecord, kMemScriptingNativeRuntime)();
}

std::string Demangle(const char* mangled)
{
    int status = 0;
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // On failure the mangled name is kept, so the result is still usable as a key. On success
    // "N2rt9ArrayBaseE" becomes "rt::ArrayBase".
    std::string result = status == 0 && out != nullptr ? out : mangled;
    // __cxa_demangle allocates its buffer with malloc, so it is released with free; a null buffer
    // is fine here.
    std::free(out);
    return result;
}

namespace {

// The caller must hold the registry mutex. An unknown name appends a new image, which keeps the
// list in order of first mention.
Image* ImageNamedLocked(Registry& reg, const char* fileName)
{
    for (auto& image : reg.images)
        if (image->name == fileName)
            return image.get();
    reg.images.push_back(std::make_unique<Image>());
    reg.images.back()->name = fileName;
    return reg.images.back().get();
}

// The default construct hook of array classes. Its address also tells SetArrayConstructor that no
// typed view has been chosen yet.
Object* ConstructArrayBase(void* memory)
{
    return Access::Construct<ArrayBase>(memory);
}

// The first entry whose class is, derives from or implements the wanted one wins. A null attribute
// class matches nothing, and found may be null when only yes or no is needed.
bool AttributeMatches(const std::vector<AttributeRecord>& list, const ClassRecord* attributeClass,
                      const AttributeRecord** found)
{
    for (const AttributeRecord& a : list)
    {
        if (a.klass()->IsSubclassOf(attributeClass))
        {
            // Points into the member's own list, so it stays valid only while that vector is
            // unchanged.
            if (found != nullptr)
                *found = &a;
            return true;
        }
    }
    return false;
}

}  // namespace

Mutex& RegistryMutex()
{
    return TheRegistry().mutex;
}

// Only queues the getter; no record is built here, so registration does not depend on other static
// objects being ready.
AutoRegister::AutoRegister(ClassGetter getter)
{
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    reg.getters.push_back(getter);
    reg.getterCount.store(reg.getters.size(), std::memory_order_release);
}

void ForceAllClasses()
{
    // Asked before every lookup by name: once every getter has run, it costs two loads.
    Registry& reg = TheRegistry();
    const size_t run = reg.gettersRun.load(std::memory_order_acquire);
    if (run == reg.getterCount.load(std::memory_order_acquire))
        return;
    std::vector<ClassGetter> getters;
    {
        ScopedMutexLock lock(reg.mutex);
        // Copies just the getters not yet counted as run. With 3 run and 5 registered, those at
        // index 3 and 4 are taken and the count ends at 5.
        getters.assign(reg.getters.begin() + std::ptrdiff_t(run), reg.getters.end());
    }
    // Outside the lock: a getter runs a registration block under its own one-time guard, so two
    // threads here both see it finished. Counted only once they have returned.
    for (ClassGetter getter : getters)
        getter();
    size_t before = run;
    const size_t after = run + getters.size();
    // Moves the count forward only. If another thread has already raised it past this thread's
    // end, the failed exchange reloads the larger value and the loop stops.
    while (before < after && !reg.gettersRun.compare_exchange_weak(before, after, std::memory_order_acq_rel))
    {
    }
}

// Makes a record that IsKnownClassRecord already accepts but name lookups do not yet find; the
// caller fills it in and then publishes it. The name and namespace pointers are stored as given,
// so they must outlive the record, which is why ArrayClassOf interns its composed name.
ClassRecord* CreateClassRecord(const char* name, const char* namespaze, const char* imageName,
                               const ClassRecord* parent, const std::type_info& cppType)
{
    Registry& reg = TheRegistry();
    auto* r = OLVEX_NEW(ClassRecord, kMemScriptingNativeRuntime)();
    r->name = name;
    r->namespaze = namespaze;
    r->parent = parent;
    r->cppName = InternName(Demangle(cppType.name()));
    if (parent != nullptr)
    {
        r->hasFinalizer = parent->hasFinalizer;
        r->staticConstructor = nullptr;
    }
    ScopedMutexLock lock(reg.mutex);
    r->image = ImageNamedLocked(reg, imageName);
    reg.records.insert(r);
    return r;
}

void PublishClassRecord(ClassRecord* record)
{
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    // CreateClassRecord has normally inserted it already; a repeat changes nothing in a set.
    reg.records.insert(record);
    // Array classes stay out of the name tables and are reached through their element class.
    if (record->image != nullptr && record->typeCode != kTypeSzArray)
    {
        // Nested classes are found by their own name within the outer namespace, as the runtime
        // reports "Outer+Inner" only in full names.
        reg.tables[record->image].classes.emplace(NameKey{record->namespaze, record->name}, record);
        reg.byCppName.emplace(record->cppName, record);
    }
    reg.published.fetch_add(1, std::memory_order_release);
}

// Grows by one with each publication, arrays included, so comparing two readings shows without a
// lock whether records were added between them.
size_t PublishedClassRecordCount()
{
    return TheRegistry().published.load(std::memory_order_acquire);
}

bool IsKnownClassRecord(const void* pointer)
{
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    return reg.records.count(pointer) != 0;
}

// A snapshot in no particular order; records created later are not in it.
std::vector<const void*> KnownClassRecords()
{
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    return {reg.records.begin(), reg.records.end()};
}

// Does not run pending registrations, unlike ClassByName, so it finds only classes published so
// far.
const ClassRecord* ClassByCppName(std::string_view cppName)
{
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    auto it = reg.byCppName.find(cppName);
    return it == reg.byCppName.end() ? nullptr : it->second;
}

Image* FindImage(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    // Called before the mutex is taken: registrations lock it themselves, and holding it while
    // waiting on another thread's one-time guard could deadlock.
    ForceAllClasses();
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    for (auto& image : reg.images)
        if (image->name == fileName)
            return image.get();
    return nullptr;
}

Image* CoreImage()
{
    return Object::StaticClass()->image;
}

std::vector<Image*> Images()
{
    ForceAllClasses();
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    std::vector<Image*> out;
    for (auto& image : reg.images)
        out.push_back(image.get());
    return out;
}

const ClassRecord* Image::Find(const char* namespaze, const char* className) const
{
    return ClassByName(this, namespaze, className);
}

// A class outside any namespace is found with "", not null, since null arguments give no match. A
// nested class is asked for as "Inner", not "Outer+Inner".
const ClassRecord* ClassByName(const Image* image, const char* namespaze, const char* className)
{
    if (image == nullptr || namespaze == nullptr || className == nullptr)
        return nullptr;
    ForceAllClasses();
    Registry& reg = TheRegistry();
    ScopedMutexLock lock(reg.mutex);
    auto t = reg.tables.find(image);
    if (t == reg.tables.end())
        return nullptr;
    auto it = t->second.classes.find(NameKey{namespaze, className});
    return it == t->second.classes.end() ? nullptr : it->second;
}

// Looks in the cache without a lock, then again under the lock, so threads racing for the same
// element class end up with one array record. Since an array class can itself be the element,
// arrays of arrays need no special case.
const ClassRecord* ArrayClassOf(const ClassRecord* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    if (const ClassRecord* known = elementClass->arrayClass.load(std::memory_order_acquire))
        return known;
    // Fetched before locking, so the base class is not registered while the mutex is held.
    const ClassRecord* arrayBase = ArrayBase::StaticClass();
    // CreateClassRecord and PublishClassRecord lock this same mutex again below, so the owning
    // thread must be able to re-enter it.
    ScopedMutexLock lock(RegistryMutex());
    if (const ClassRecord* known = elementClass->arrayClass.load(std::memory_order_acquire))
        return known;
    ClassRecord* r = CreateClassRecord(InternName(std::string(elementClass->name) + "[]"), elementClass->namespaze,
                                       elementClass->image->name.c_str(), arrayBase, typeid(ArrayBase));
    r->declaring = elementClass->declaring;
    r->typeCode = kTypeSzArray;
    r->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    r->element = elementClass;
    r->rank = 1;
    // Value elements lie inline, references take one pointer: an Int32 array has 4 bytes per
    // element, a string array 8 on a 64-bit target.
    r->elementSize = elementClass->isValueType ? elementClass->valueSize : static_cast<int32_t>(sizeof(void*));
    // Only the fixed part before the first element; the length of a particular array is not in the
    // record.
    r->instanceSize = static_cast<int32_t>(ArrayBase::kDataOffset);
    r->valueSize = sizeof(void*);
    // Slots of reference elements are themselves references, so such arrays are never
    // pointer-free, whatever the element class says about its own instances.
    r->pointerFree = elementClass->isValueType && elementClass->pointerFree;
    r->construct = &ConstructArrayBase;
    PublishClassRecord(r);
    // Stored last with release, so a thread that takes the lock-free path above sees a fully
    // filled record.
    elementClass->arrayClass.store(r, std::memory_order_release);
    return r;
}

void SetArrayConstructor(const ClassRecord* arrayClass, Object* (*construct)(void*))
{
    // Only the first C++ view of an array class decides; later ones have the same layout.
    ClassRecord* r = const_cast<ClassRecord*>(arrayClass);
    ScopedMutexLock lock(RegistryMutex());
    if (r->construct == &ConstructArrayBase)
        r->construct = construct;
}

std::string ClassRecord::FullName() const
{
    if (typeCode == kTypeSzArray)
        return element->FullName() + "[]";
    std::string out;
    // Only the outermost class adds the namespace; a nested class takes its prefix from the
    // recursion.
    if (declaring != nullptr)
        out = declaring->FullName() + "+";
    else if (namespaze[0] != '\0')
        out = std::string(namespaze) + ".";
    out += name;
    return out;
}

// Walks the parent chain, and at each level the interfaces, but only if the target is an
// interface. The recursion through each interface also reaches the interfaces it extends. A null
// target gives false.
bool ClassRecord::IsSubclassOf(const ClassRecord* base) const
{
    if (base == nullptr)
        return false;
    for (const ClassRecord* k = this; k != nullptr; k = k->parent)
    {
        if (k == base)
            return true;
        if (base->isInterface)
            for (ClassGetter i : k->interfaces)
                if (i()->IsSubclassOf(base))
                    return true;
    }
    return false;
}

// The most derived declaration wins, so a field hides one of the same name in a base. Static
// fields match too.
const FieldRecord* ClassRecord::FindField(const char* fieldName) const
{
    for (const ClassRecord* k = this; k != nullptr; k = k->parent)
        for (const FieldRecord* f : k->fields)
            if (std::strcmp(f->name, fieldName) == 0)
                return f;
    return nullptr;
}

// A negative count accepts any overload and returns the first one declared. Bases are not
// searched, so a caller wanting inherited methods must follow parent itself.
const MethodRecord* ClassRecord::FindMethod(const char* methodName, int parameterCount) const
{
    for (const MethodRecord* m : methods)
        if (std::strcmp(m->name, methodName) == 0 && (parameterCount < 0 || m->ParameterCount() == parameterCount))
            return m;
    return nullptr;
}

const PropertyRecord* ClassRecord::FindProperty(const char* propertyName) const
{
    for (const ClassRecord* k = this; k != nullptr; k = k->parent)
        for (const PropertyRecord& p : k->properties)
            if (std::strcmp(p.name, propertyName) == 0)
                return &p;
    return nullptr;
}

bool ClassRecord::HasAttribute(const ClassRecord* attributeClass) const
{
    return AttributeMatches(customAttributes, attributeClass, nullptr);
}

const AttributeRecord* ClassRecord::FindAttribute(const ClassRecord* attributeClass) const
{
    const AttributeRecord* found = nullptr;
    AttributeMatches(customAttributes, attributeClass, &found);
    return found;
}

const TypeRecord* FieldRecord::Type() const
{
    return &TypeClass()->type;
}

// The class is held as a getter, so a field can name a class whose record is not built yet, even
// its own; calling it may build that record.
const ClassRecord* FieldRecord::TypeClass() const
{
    return typeGetter();
}

bool FieldRecord::HasAttribute(const ClassRecord* attributeClass) const
{
    return AttributeMatches(customAttributes, attributeClass, nullptr);
}

const AttributeRecord* FieldRecord::FindAttribute(const ClassRecord* attributeClass) const
{
    const AttributeRecord* found = nullptr;
    AttributeMatches(customAttributes, attributeClass, &found);
    return found;
}

const ClassRecord* MethodRecord::ParameterClass(int index) const
{
    if (index < 0 || index >= ParameterCount())
        return nullptr;
    return parameters[static_cast<size_t>(index)]();
}

const ClassRecord* MethodRecord::ReturnClass() const
{
    return returnClass();
}

bool MethodRecord::HasAttribute(const ClassRecord* attributeClass) const
{
    return AttributeMatches(customAttributes, attributeClass, nullptr);
}

// The return type plays no part. Parameter classes are compared by record address, and a
// by-reference parameter differs from a by-value one of the same class.
bool MethodRecord::SameSignature(const MethodRecord& other) const
{
    if (std::strcmp(name, other.name) != 0 || isStatic != other.isStatic || parameters.size() != other.parameters.size())
        return false;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]() != other.parameters[i]() || parameterByRef[i] != other.parameterByRef[i])
            return false;
    return true;
}

std::vector<std::string> CheckClassRecord(const ClassRecord* klass)
{
    std::vector<std::string> problems;
    if (klass->typeCode == kTypeSzArray || klass->isInterface || klass->isEnum)
        return problems;
    // The instance fields in the order their storage is meant to follow: the registration's, or
    // the layout's own for members grouped by use.
    std::vector<const FieldRecord*> laidOut;
    for (const FieldRecord* f : klass->fields)
        if (!f->IsStatic())
            laidOut.push_back(f);
    // Sorting by offset means the order check below cannot fire for these classes, while the
    // overlap check still applies.
    if (klass->membersOrderedByUse)
        std::stable_sort(laidOut.begin(), laidOut.end(),
                         [](const FieldRecord* a, const FieldRecord* b) { return a->offset < b->offset; });
    const FieldRecord* previous = nullptr;
    int32_t previousEnd = static_cast<int32_t>(kObjectHeaderSize);
    for (const FieldRecord* f : laidOut)
    {
        const ClassRecord* type = f->TypeClass();
        int32_t size = type->isValueType ? type->valueSize : static_cast<int32_t>(sizeof(void*));
        std::string where = klass->FullName() + "." + f->name;
        // Each field reports at most one problem. Gaps are accepted: after a 4-byte field at 16
        // the end is 20, so a field at 24 passes and one at 18 is reported as overlapping.
        if (f->offset < static_cast<int32_t>(kObjectHeaderSize) || f->offset + size > klass->instanceSize)
            problems.push_back(where + ": outside the instance");
        else if (previous != nullptr && f->offset < previous->offset)
            problems.push_back(where + ": registered out of declaration order");
        else if (f->offset < previousEnd)
            problems.push_back(where + ": overlaps the field before it");
        previous = f;
        previousEnd = f->offset + size;
    }
    return problems;
}

namespace {

// A field's bytes that can never hold a managed reference: numbers, characters, booleans, enums
// and value structs registered pointer-free. Native-sized integers may carry an address.
bool HoldsNoReference(const ClassRecord* type)
{
    return type != nullptr && type->isValueType && type->pointerFree && type->typeCode != kTypeI &&
           type->typeCode != kTypeU && type->typeCode != kTypePtr;
}

}  // namespace

// With 8-byte words, a 40-byte instance with a reference at 16, an Int32 at 24 and nothing
// registered at 32 gives bits 2 and 4, so the single element is 20.
std::vector<uint64_t> ReferenceWordMap(const ClassRecord* klass)
{
    constexpr size_t kWord = sizeof(void*);
    const size_t bytes = klass->instanceSize > 0 ? static_cast<size_t>(klass->instanceSize) : 0;
    // Rounds up so a partial last word gets a bit too: 28 bytes make 4 words.
    const size_t words = (bytes + kWord - 1) / kWord;
    std::vector<uint64_t> map((words + 63) / 64, 0);
    // Per word: whether any registered field covers one of its bytes.
    std::vector<bool> covered(words, false);
    auto mark = [&](size_t word) { map[word / 64] |= uint64_t{1} << (word % 64); };
    for (const ClassRecord* k = klass; k != nullptr; k = k->parent)
        for (const FieldRecord* f : k->fields)
        {
            if (f->IsStatic() || f->offset < 0)
                continue;
            const ClassRecord* type = f->TypeClass();
            const size_t size = type != nullptr && type->isValueType ? static_cast<size_t>(type->valueSize) : kWord;
            const size_t begin = static_cast<size_t>(f->offset);
            // An empty value still covers one byte, and the end is cut to the instance so no bit
            // outside the map is touched.
            const size_t end = std::min(begin + std::max<size_t>(size, 1), bytes);
            const bool reference = !HoldsNoReference(type);
            // Visits every word the field touches: 8 bytes at offset 20 end at 28 and so cover
            // words 2 and 3.
            for (size_t word = begin / kWord; word * kWord < end; ++word)
            {
                covered[word] = true;
                // Bits are only added here, so a word shared by a number and a reference stays
                // marked in either order. A field without a known class counts as a reference.
                if (reference)
                    mark(word);
            }
        }
    for (size_t word = kObjectHeaderSize / kWord; word < words; ++word)
        if (!covered[word])
            mark(word);
    // Clears the header bits in case a field was registered with an offset inside the header.
    for (size_t word = 0; word < std::min(words, kObjectHeaderSize / kWord); ++word)
        map[word / 64] &= ~(uint64_t{1} << (word % 64));
    return map;
}

// Yields one Type object per class, by the same check, lock and second check as ArrayClassOf, so
// two Type pointers are equal exactly when their classes are.
Type* TypeObjectOf(const ClassRecord* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (Type* t = klass->typeObject.load(std::memory_order_acquire))
        return t;
    ScopedMutexLock lock(RegistryMutex());
    if (Type* t = klass->typeObject.load(std::memory_order_acquire))
        return t;
    auto* t = static_cast<Type*>(AllocObjectUncollectable(Type::StaticClass()));
    // Set before the release store below, so a reader that gets the object without the lock also
    // sees its class.
    t->typeClass_ = klass;
    klass->typeObject.store(t, std::memory_order_release);
    return t;
}

const ClassRecord* ClassFromTypeObject(const Type* type)
{
    return type == nullptr ? nullptr : type->typeClass_;
}

// The underlying record must be complete, as its sizes and construct hook are copied here.
const ClassRecord* BuildEnumClass(const char* name, const char* namespaze, const char* imageName,
                                  const ClassRecord* underlying, const std::type_info& cppType)
{
    ClassRecord* r = CreateClassRecord(name, namespaze, imageName, ClassOfEnumBase(), cppType);
    r->isValueType = true;
    r->isEnum = true;
    r->flags |= kTypeSealed | kTypeSerializable;
    // Enums report the general value-type code; the integer kind has to be read from element.
    r->typeCode = kTypeValueType;
    r->element = underlying;
    r->valueSize = underlying->valueSize;
    // A boxed enum over Int32 takes 16 + 4 = 20 bytes.
    r->instanceSize = static_cast<int32_t>(kObjectHeaderSize) + underlying->valueSize;
    r->pointerFree = true;
    r->construct = underlying->construct;
    // Comes last because other threads can find the record by name from here on.
    PublishClassRecord(r);
    return r;
}

}  // namespace rt
