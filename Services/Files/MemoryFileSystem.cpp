#include "Services/Files/MemoryFileSystem.h"

#include "Services/Files/FileAllocation.h"
#include "Services/Utility/PathUtility.h"

#include <algorithm>
#include <cstring>

// --- MemoryFileData -----------------------------------------------------------------------

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(uint64_t blockSize) : m_BlockSize(blockSize), m_Length(0)
{
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        FileFree(block, kFileLabelFile);
}

bool MultiBlocksMemoryFileData::LockBuffer(void** buffer)
{
    m_Mutex.Lock();
    if (m_Length == 0)
        *buffer = nullptr;
    else if (m_Length <= m_BlockSize)
    {
        if (m_Blocks.empty())
            m_Blocks.resize_initialized(1, nullptr);
        if (m_Blocks[0] == nullptr)
        {
            m_Blocks[0] = static_cast<uint8_t*>(FileAlloc(m_BlockSize, 16, kFileLabelFile));
            memset(m_Blocks[0], 0, m_BlockSize);
        }
        *buffer = m_Blocks[0];
    }
    else
    {
        uint8_t* copy = static_cast<uint8_t*>(FileAlloc(m_Length, 16, kFileLabelFile));
        Read(0, m_Length, copy);
        *buffer = copy;
    }
    return true;
}

void MultiBlocksMemoryFileData::UnlockBuffer(void* buffer)
{
    if (buffer != nullptr && (m_Blocks.empty() || buffer != m_Blocks[0]))
        FileFree(buffer, kFileLabelFile);
    m_Mutex.Unlock();
}

template <typename Visit>
uint64_t MultiBlocksMemoryFileData::ForEachBlockSpan(uint64_t offset, uint64_t length, Visit visit)
{
    uint64_t done = 0;
    while (done < length)
    {
        const uint64_t position = offset + done;
        const uint64_t inBlock = position % m_BlockSize;
        const uint64_t count = std::min(length - done, m_BlockSize - inBlock);
        if (!visit(position / m_BlockSize, inBlock, done, count))
            break;
        done += count;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t length, void* destination)
{
    ScopedMutexLock lock(m_Mutex);
    if (offset >= m_Length)
        return 0;
    length = std::min(length, m_Length - offset);
    uint8_t* out = static_cast<uint8_t*>(destination);
    ForEachBlockSpan(offset, length, [&](uint64_t index, uint64_t inBlock, uint64_t done, uint64_t count) {
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[index] : nullptr;
        if (block != nullptr)
            memcpy(out + done, block + inBlock, count);
        else
            memset(out + done, 0, count);
        return true;
    });
    return length;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t length, const void* source)
{
    ScopedMutexLock lock(m_Mutex);
    if (length == 0)
        return 0;
    const uint64_t needed = (offset + length) / m_BlockSize + 1;
    if (m_Blocks.size() < needed)
        m_Blocks.resize_initialized(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint64_t done =
        ForEachBlockSpan(offset, length, [&](uint64_t index, uint64_t inBlock, uint64_t from, uint64_t count) {
            if (m_Blocks[index] == nullptr)
            {
                m_Blocks[index] = static_cast<uint8_t*>(FileAlloc(m_BlockSize, 16, kFileLabelFile));
                if (m_Blocks[index] == nullptr)
                    return false;
                memset(m_Blocks[index], 0, m_BlockSize);
            }
            memcpy(m_Blocks[index] + inBlock, in + from, count);
            return true;
        });
    m_Length = std::max(m_Length, offset + done);
    return done;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    ScopedMutexLock lock(m_Mutex);
    const uint64_t keep = (length + m_BlockSize - 1) / m_BlockSize;
    for (size_t i = keep; i < m_Blocks.size(); ++i)
    {
        FileFree(m_Blocks[i], kFileLabelFile);
        m_Blocks[i] = nullptr;
    }
    if (keep < m_Blocks.size())
        m_Blocks.resize_initialized(keep, nullptr);
    // Bytes past the new end in the last kept block must read as zeros if the file grows again.
    if (keep > 0 && length % m_BlockSize != 0 && m_Blocks[keep - 1] != nullptr && length < m_Length)
        memset(m_Blocks[keep - 1] + length % m_BlockSize, 0, m_BlockSize - length % m_BlockSize);
    m_Length = length;
}

uint64_t MultiBlocksMemoryFileData::Length()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Length;
}

size_t MultiBlocksMemoryFileData::AllocatedBlockCount()
{
    ScopedMutexLock lock(m_Mutex);
    return std::count_if(m_Blocks.begin(), m_Blocks.end(), [](uint8_t* block) { return block != nullptr; });
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(void* data, uint64_t length, bool takeOwnership)
    : m_Data(static_cast<uint8_t*>(data)), m_Length(length), m_Capacity(length), m_Owned(takeOwnership)
{
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(uint64_t capacity)
    : m_Data(nullptr), m_Length(0), m_Capacity(0), m_Owned(true)
{
    Grow(capacity);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned)
        FileFree(m_Data, kFileLabelFile);
}

bool SingleBlockMemoryFileData::Grow(uint64_t capacity)
{
    if (capacity <= m_Capacity && m_Owned)
        return true;
    uint8_t* grown = static_cast<uint8_t*>(FileAlloc(std::max<uint64_t>(capacity, 1), 16, kFileLabelFile));
    if (grown == nullptr)
        return false;
    if (m_Length > 0)
        memcpy(grown, m_Data, m_Length);
    if (m_Owned)
        FileFree(m_Data, kFileLabelFile);
    m_Data = grown;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

bool SingleBlockMemoryFileData::LockBuffer(void** buffer)
{
    m_Mutex.Lock();
    *buffer = m_Length == 0 ? nullptr : m_Data;
    return true;
}

void SingleBlockMemoryFileData::UnlockBuffer(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t length, void* destination)
{
    ScopedMutexLock lock(m_Mutex);
    if (offset >= m_Length)
        return 0;
    const uint64_t count = std::min(length, m_Length - offset);
    memcpy(destination, m_Data + offset, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t length, const void* source)
{
    ScopedMutexLock lock(m_Mutex);
    if (!m_Owned)
    {
        if (offset >= m_Capacity)
            return 0;
        length = std::min(length, m_Capacity - offset);
    }
    if (offset + length > m_Length)
    {
        if (offset + length > m_Capacity && !Grow(std::max(2 * m_Capacity, offset + length)))
            return 0;
        // A gap between the old end and the write reads as zeros.
        if (offset > m_Length)
            memset(m_Data + m_Length, 0, offset - m_Length);
        m_Length = offset + length;
    }
    if (length > 0)
        memcpy(m_Data + offset, source, length);
    return length;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    ScopedMutexLock lock(m_Mutex);
    if (length > m_Capacity || (!m_Owned && length > m_Length))
    {
        if (!Grow(std::max(length, m_Capacity)))
            return;
    }
    if (length > m_Length)
        memset(m_Data + m_Length, 0, length - m_Length);
    m_Length = length;
}

uint64_t SingleBlockMemoryFileData::Length()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Length;
}

// --- MemoryFile ---------------------------------------------------------------------------

MemoryFile::MemoryFile(MemoryFileData* data, int mode) : m_Data(data), m_Mode(mode), m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    if (m_Data == nullptr || m_Mode == kFileWrite || m_Mode == kFileAppend)
        return false;
    *bytesRead = 0;
    if (offset < m_Data->Length())
    {
        const uint64_t count = m_Data->Read(offset, length, buffer);
        m_Position = offset + count;
        *bytesRead = count;
    }
    return true;
}

bool MemoryFile::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, length, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t offset, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    const uint64_t count = m_Data->Write(offset, length, data);
    m_Position = offset + count;
    *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, length, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, int origin)
{
    const int64_t length = (int64_t)Length();
    int64_t target;
    switch (origin)
    {
    case kFileSeekBegin: target = offset; break;
    case kFileSeekCurrent: target = (int64_t)m_Position + offset; break;
    case kFileSeekEnd: target = length - offset; break;
    default: return false;
    }
    if (target < 0 || target > length)
        return false;
    m_Position = (uint64_t)target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Length()
{
    return m_Data != nullptr ? m_Data->Length() : 0;
}

// --- MemoryFileSystem ---------------------------------------------------------------------

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    m_Nodes[std::string()] = Node();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& pair : m_Nodes)
        if (pair.second.data != nullptr)
            pair.second.data->Release();
}

std::string MemoryFileSystem::KeyOf(const char* path) const
{
    const char* start = m_Root.empty() ? nullptr : strstr(path, m_Root.c_str());
    const char* rest = start != nullptr ? start + m_Root.size() : path;
    while (*rest == '/')
        ++rest;
    std::string key(rest);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const std::string& key)
{
    auto found = m_Nodes.find(key);
    return found == m_Nodes.end() ? nullptr : &found->second;
}

bool MemoryFileSystem::AddFileFromMemory(const std::string& path, void* data, uint64_t length, bool takeOwnership)
{
    ScopedMutexLock lock(m_Mutex);
    Node& node = m_Nodes[KeyOf(path.c_str())];
    if (node.data != nullptr)
        node.data->Release();
    node.data = FileNew<SingleBlockMemoryFileData>(kFileLabelFile, data, length, takeOwnership);
    return true;
}

bool MemoryFileSystem::Open(FilePathEntry& entry, int mode, int)
{
    if (mode < kFileRead || mode > kFileAppend)
    {
        entry.SetLastError(kFileErrorOther);
        return false;
    }
    const std::string key = KeyOf(entry.Path());
    MemoryFile* file = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        Node* node = FindNode(key);
        if (mode == kFileRead)
        {
            if (node == nullptr || (node->data != nullptr && node->state == kNodeOpenForWriting))
            {
                entry.SetLastError(kFileErrorOther);
                return false;
            }
            node->state = kNodeOpenForReading;
            if (node->data != nullptr)
                file = FileNew<MemoryFile>(kFileLabelFile, node->data, mode);
            else
            {
                // A directory reads as an empty file.
                MemoryFileData* empty = FileNew<MultiBlocksMemoryFileData>(kFileLabelFile, 8192);
                file = FileNew<MemoryFile>(kFileLabelFile, empty, mode);
                empty->Release();
            }
        }
        else
        {
            if (node == nullptr)
            {
                node = &m_Nodes[key];
                node->data = FileNew<MultiBlocksMemoryFileData>(kFileLabelFile, 8192);
            }
            if (node->data == nullptr || node->state == kNodeOpenForWriting)
            {
                entry.SetLastError(kFileErrorOther);
                return false;
            }
            node->state = kNodeOpenForWriting;
            file = FileNew<MemoryFile>(kFileLabelFile, node->data, mode);
        }
    }
    if (file != nullptr && mode == kFileWrite)
        file->SetLength(0);
    if (file != nullptr && mode == kFileAppend)
        file->Seek(0, kFileSeekEnd);
    if (file == nullptr || !file->IsOpen())
    {
        FileDelete(file, kFileLabelFile);
        entry.SetLastError(kFileErrorOther);
        return false;
    }
    entry.SetHandlers(this, this);
    entry.SetHandle(static_cast<IFile*>(file));
    entry.SetLastError(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Close(FilePathEntry& entry)
{
    IFile* file = OpenFile(entry);
    FileDelete(file, kFileLabelFile);
    entry.SetHandle(nullptr);
    entry.SetLastError(kFileErrorNone);
    if (file == nullptr)
        return true;
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    if (node != nullptr && (node->data == nullptr || node->data->RefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

bool MemoryFileSystem::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer,
                              uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(offset, length, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(length, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t length, const void* data,
                               uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(offset, length, data, bytesWritten);
}

bool MemoryFileSystem::Write(FilePathEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Write(length, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FilePathEntry& entry, int64_t offset, int origin)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FilePathEntry& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::Truncate(FilePathEntry& entry, uint64_t length)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FilePathEntry& entry)
{
    if (IFile* file = OpenFile(entry))
        return file->Length();
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node != nullptr && node->data != nullptr ? node->data->Length() : 0;
}

bool MemoryFileSystem::IsHandlerForPath(const char* path)
{
    return strstr(path, m_Root.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return m_Root + "/" + path;
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::GetParentDirectory(const char* path, std::string* parent)
{
    *parent = DeleteLastPathComponent(path);
    ScopedMutexLock lock(m_Mutex);
    return FindNode(KeyOf(parent->c_str())) != nullptr;
}

bool MemoryFileSystem::IsDirectory(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::Exists(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    return FindNode(KeyOf(entry.Path())) != nullptr;
}

DateTime MemoryFileSystem::GetModificationTime(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::CreateEmptyFile(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string key = KeyOf(entry.Path());
    if (FindNode(key) != nullptr)
        return false;
    m_Nodes[key].data = FileNew<MultiBlocksMemoryFileData>(kFileLabelFile, 8192);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FilePathEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string key = KeyOf(entry.Path());
    if (FindNode(key) != nullptr)
        return false;
    m_Nodes[key] = Node();
    return true;
}

bool MemoryFileSystem::Delete(FilePathEntry& entry, bool recursive)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string key = KeyOf(entry.Path());
    auto found = m_Nodes.find(key);
    if (key.empty() || found == m_Nodes.end())
        return false;
    if (found->second.data != nullptr)
    {
        found->second.data->Release();
        m_Nodes.erase(found);
        return true;
    }
    const std::string prefix = key + "/";
    auto first = m_Nodes.lower_bound(prefix);
    auto last = first;
    while (last != m_Nodes.end() && last->first.compare(0, prefix.size(), prefix) == 0)
        ++last;
    if (first != last && !recursive)
        return false;
    for (auto it = first; it != last; ++it)
        if (it->second.data != nullptr)
            it->second.data->Release();
    m_Nodes.erase(first, last);
    m_Nodes.erase(key);
    return true;
}

bool MemoryFileSystem::Move(FilePathEntry& source, FilePathEntry& destination)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string sourceKey = KeyOf(source.Path());
    const std::string destinationKey = KeyOf(destination.Path());
    Node* from = FindNode(sourceKey);
    if (from == nullptr || from->data == nullptr)
        return false;
    Node* to = FindNode(destinationKey);
    if (to != nullptr)
    {
        if (to->data == nullptr || to->state == kNodeOpenForWriting || to == from)
            return false;
        to->data->Release();
        to->data = from->data;
    }
    else
    {
        m_Nodes[destinationKey].data = from->data;
    }
    m_Nodes.erase(sourceKey);
    return true;
}

bool MemoryFileSystem::Enumerate(FilePathEntry& entry, FileEnumerationList* items, bool recursive, void*,
                                 int exclusionFlags)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string key = KeyOf(entry.Path());
    if (FindNode(key) == nullptr)
        return false;
    const std::string prefix = key.empty() ? std::string() : key + "/";
    const bool withRoot = IsAbsolutePath(entry.Path());
    for (auto it = m_Nodes.lower_bound(prefix); it != m_Nodes.end(); ++it)
    {
        const std::string& nodeKey = it->first;
        if (nodeKey.compare(0, prefix.size(), prefix) != 0)
            break;
        if (nodeKey.size() == prefix.size())
            continue;
        if (!recursive && nodeKey.find('/', prefix.size()) != std::string::npos)
            continue;
        const bool isDirectory = it->second.data == nullptr;
        const char* name = nodeKey.c_str() + (nodeKey.rfind('/') == std::string::npos ? 0 : nodeKey.rfind('/') + 1);
        if ((exclusionFlags & (isDirectory ? kExcludeDirectories : kExcludeFiles)) ||
            ((exclusionFlags & kExcludeDotNames) && name[0] == '.'))
            continue;
        FileEnumerationItem item = {};
        const std::string path = withRoot ? m_Root + "/" + nodeKey : nodeKey;
        if (!CopyPathText(item.path, path.c_str()))
            continue;
        item.isDirectory = isDirectory;
        item.modificationTime = it->second.modificationTime;
        items->push_back(item);
    }
    return true;
}
