/*
 * Forwards file operations to the handler named by a path entry, and builds copying, moving and an
 * owning file object on top. A FileAccessor keeps its own entry and hands it to that handler on
 * each call. Copying stays inside one handler when both entries share it and otherwise pumps bytes
 * through two accessors. A move tries the handler's rename first and turns to copy-then-delete
 * only across devices, undoing its steps when one fails. DiskFile adds a running position and
 * repeated open attempts.
 */
#include "Services/Files/FileAccessor.h"

#include "Services/Files/FileAllocation.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/PathUtility.h"

#include <algorithm>

namespace
{
// Roll-back failures leave data only under a backup name: they are errors the user must see.
const int kLogModeRollBackError = 17;

const char kRollBackMessage[] =
    "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'";
const char kCleanupMessage[] = "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
} // namespace

// --- FileAccessor -------------------------------------------------------------------------

FileAccessor::~FileAccessor()
{
    if (m_Open)
        Close();
}

bool FileAccessor::Open(const FilePathEntry& entry, int mode, int flags)
{
    // The assignment copies the path and handlers but not the caller's handle, so the open state
    // lives in this accessor's own entry.
    m_Entry = entry;
    // Set before the handler is asked, so even a refused open is followed by one handler Close,
    // from Close or the destructor.
    m_Open = true;
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, int mode, int flags)
{
    FilePathEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->Read(m_Entry, length, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->ReadAt(m_Entry, offset, length, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t length, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->Write(m_Entry, length, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t offset, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, offset, length, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, int origin)
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    return handler != nullptr ? handler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    // Cleared before the handler runs: a close that fails is not repeated by the destructor, and a
    // second Close answers true.
    m_Open = false;
    FileAccessorHandler* handler = m_Entry.GetFileHandler();
    // With no handler there is nothing to release, so this counts as success, whereas Read, Write
    // and Seek answer false.
    return handler == nullptr || handler->Close(m_Entry);
}

// --- Copy ---------------------------------------------------------------------------------

namespace
{
// Copies one file from start to end and succeeds only if each chunk and the final close succeed. A
// source of 150000 bytes goes over as 65536, 65536 and 18928 bytes. On failure the partial
// destination is left for the caller to remove.
bool CopyThroughAccessors(FilePathEntry& source, FilePathEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kFileRead, 0) || !writer.Open(destination, kFileWrite, 0))
        return false;
    const uint64_t size = reader.Size();
    // An empty source is finished once the writer has been opened and closed; the buffer size
    // below would be 0.
    if (size == 0)
        return writer.Close();
    const uint64_t chunk = std::min(size, kFileCopyChunkSize);
    void* buffer = FileAlloc(chunk, 16, kFileLabelTempAlloc);
    // A refused allocation skips the loop, passes through FileFree, which accepts null, and still
    // closes the writer before answering false.
    bool copied = buffer != nullptr;
    for (uint64_t done = 0; copied && done < size;)
    {
        uint64_t bytesRead = 0;
        uint64_t bytesWritten = 0;
        const uint64_t want = std::min(chunk, size - done);
        // A source that shrank under us must not be copied as complete.
        copied = reader.Read(want, buffer, &bytesRead) && bytesRead == want &&
                 writer.Write(bytesRead, buffer, &bytesWritten) && bytesWritten == bytesRead;
        done += bytesRead;
    }
    FileFree(buffer, kFileLabelTempAlloc);
    // Close stands first in the condition so that it also runs after a failed copy, and its own
    // failure makes the copy fail.
    return writer.Close() && copied;
}
} // namespace

// Copies a file, or a directory by calling itself for each child. It stops at the first failure
// and leaves what was already copied; MoveByCopying does the clean-up for moves. Of the options,
// only kCopyDeleteDestinationFirst is tested here.
bool CopyFileOrDirectory(FilePathEntry& source, FilePathEntry& destination, int options)
{
    FileSystemHandler* sourceHandler = source.GetFileSystemHandler();
    FileSystemHandler* destinationHandler = destination.GetFileSystemHandler();
    if (sourceHandler == nullptr || destinationHandler == nullptr)
        return false;
    if (options & kCopyDeleteDestinationFirst)
        destination.Delete(true);

    if (source.IsDirectory())
    {
        // The result is not checked, so a destination directory that is already there does not
        // stop the copy.
        destination.CreateDirectory();
        FileEnumerationList items;
        // Only one level is listed, because the recursion below descends itself and so creates
        // each directory before its contents.
        sourceHandler->Enumerate(source, &items, false, nullptr, 0);
        for (const FileEnumerationItem& item : items)
        {
            FilePathEntry itemSource(item.path);
            FilePathEntry itemDestination(JoinPath(destination.Path(), itemSource.GetLastPathComponent()));
            // Children get the delete-first option whatever the caller passed: a merge into an
            // existing directory replaces entries of the same name and keeps the others.
            if (!CopyFileOrDirectory(itemSource, itemDestination, kCopyDeleteDestinationFirst))
                return false;
        }
        return true;
    }

    // Both handlers of the two entries must match, since one file system handler may be paired
    // with different file handlers.
    if (sourceHandler == destinationHandler && source.GetFileHandler() == destination.GetFileHandler())
        return sourceHandler->CopyFile(source, destination);
    return CopyThroughAccessors(source, destination);
}

// Used by the local handler's own CopyFile.
bool CopyFileThroughAccessors(FilePathEntry& source, FilePathEntry& destination)
{
    return CopyThroughAccessors(source, destination);
}

// --- Move ---------------------------------------------------------------------------------

namespace
{
// Moves by copying everything first and touching the source only afterwards, so a failed copy
// costs nothing but the new destination.
bool MoveByCopying(FilePathEntry& source, FilePathEntry& destination, int options)
{
    if (!CopyFileOrDirectory(source, destination, options))
    {
        // A refused delete matters only if something is still there; a copy that failed before
        // creating anything is not reported.
        if (!destination.Delete(true) && destination.Exists())
            OLVEX_ERROR(kCleanupMessage, source.Path(), destination.Path());
        return false;
    }
    if (!source.IsDirectory())
    {
        if (source.Delete(false))
            return true;
        // The source could not be removed, so the copy goes instead and the data does not end up
        // in both places.
        if (!destination.Delete(false))
            OLVEX_ERROR(kCleanupMessage, source.Path(), destination.Path());
        return false;
    }

    // A directory is renamed before it is deleted. The rename either takes the whole tree away
    // from the source path or leaves it there, whereas a recursive delete can stop halfway.
    FilePathEntry temporary(AppendPathExtension(source.Path(), "tmp"));
    bool renamed = false;
    if (temporary.GetFileSystemHandler() != source.GetFileSystemHandler())
        source.SetLastError(kFileErrorCrossDevice);
    else
        renamed = source.GetFileSystemHandler()->Move(source, temporary);
    if (!renamed)
    {
        if (!destination.Delete(true))
            OLVEX_ERROR(kCleanupMessage, source.Path(), destination.Path());
        return false;
    }
    if (temporary.Delete(true))
        return true;
    // The failed delete may have removed part of the renamed tree, so the source is rebuilt from
    // the complete copy. If that fails too, the destination holds the data and is named as the
    // backup.
    if (!CopyFileOrDirectory(destination, source, kCopyRollBack))
        OLVEX_REPORT_(kLogModeRollBackError, 0, kRollBackMessage, source.Path(), destination.Path(),
                      destination.Path());
    return false;
}
} // namespace

// Tries the handler's own move, then copying. With a backup requested, the old destination is
// renamed aside, and then deleted after success or renamed back after failure.
bool MoveFileOrDirectory(FilePathEntry& source, FilePathEntry& destination, int options)
{
    FileSystemHandler* handler = source.GetFileSystemHandler();
    if (handler != nullptr && handler == destination.GetFileSystemHandler() &&
        source.GetFileHandler() == destination.GetFileHandler())
    {
        if (handler->Move(source, destination))
            return true;
        // Only a cross-device refusal leads on to copying; other errors end the move before the
        // destination is set aside.
        if (source.GetLastError() != kFileErrorCrossDevice)
            return false;
    }
    else
    {
        source.SetLastError(kFileErrorCrossDevice);
    }

    // Both low bits are compared, so delete-first overrides the backup: options 2 or 6 make one,
    // options 1 or 3 do not.
    const bool backup = (options & 3) == kMoveBackupDestination && destination.GetFileSystemHandler() != nullptr &&
                        destination.Exists();
    FilePathEntry backupEntry;
    if (backup)
    {
        backupEntry.SetPath(AppendPathExtension(destination.Path(), "bak").c_str());
        // The backup is made and restored with one handler's Move, so its name must resolve to the
        // same handler as the destination.
        if (backupEntry.GetFileSystemHandler() != destination.GetFileSystemHandler())
        {
            destination.SetLastError(kFileErrorCrossDevice);
            return false;
        }
        if (!destination.GetFileSystemHandler()->Move(destination, backupEntry))
            return false;
        backupEntry.SetFlags(11, 3);
    }

    if (MoveByCopying(source, destination, options))
    {
        // The data has already arrived, so a leftover backup is logged and the move still answers
        // true.
        if (backup && !backupEntry.Delete(true))
            OLVEX_ERROR("Unable to delete backup after file move operation from '%s' to '%s'.", source.Path(),
                        destination.Path());
        return true;
    }

    if (backup)
    {
        // MoveByCopying has tried to clear the destination by now, which frees the name for the
        // backup. The answer stays false even when the restore works.
        if (backupEntry.GetFileSystemHandler() == destination.GetFileSystemHandler() &&
            backupEntry.GetFileSystemHandler()->Move(backupEntry, destination))
            return false;
        if (backupEntry.GetFileSystemHandler() != destination.GetFileSystemHandler())
            backupEntry.SetLastError(kFileErrorCrossDevice);
        OLVEX_REPORT_(kLogModeRollBackError, 0, kRollBackMessage, source.Path(), destination.Path(),
                      backupEntry.Path());
    }
    return false;
}

// --- DiskFile -----------------------------------------------------------------------------

DiskFile::~DiskFile()
{
    if (IsOpen())
        Close();
}

bool DiskFile::Open(const char* path, int mode, int flags)
{
    FilePathEntry entry(path);
    return Open(entry, mode, flags);
}

bool DiskFile::Open(const FilePathEntry& entry, int mode, int flags)
{
    // Opening again lets go of the earlier file first; the result of that close is not passed on.
    if (IsOpen())
    {
        m_Accessor->Close();
        FileDelete(m_Accessor, kFileLabelResource);
        FileDelete(m_Entry, kFileLabelResource);
        m_Accessor = nullptr;
        m_Entry = nullptr;
    }
    m_Position = 0;
    m_Entry = FileNew<FilePathEntry>(kFileLabelResource, entry);
    m_Accessor = FileNew<FileAccessor>(kFileLabelResource);
    // Either allocation may have given null; Close frees whichever one succeeded.
    if (!IsOpen())
    {
        Close();
        return false;
    }
    // With the retry flag there are five attempts and four pauses, at most 0.8 s of sleeping. The
    // flag is used up here, as the accessor is given 0.
    const int tries = (flags & kDiskFileRetryOpen) ? 5 : 1;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        if (attempt > 0)
            SleepSeconds(0.2);
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
    }
    Close();
    return false;
}

// The entry is freed last because the error message needs its path. m_Position is kept, so
// GetPosition still answers after closing, until the next Open resets it.
bool DiskFile::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        OLVEX_ERROR("Closing file %s", m_Entry != nullptr ? m_Entry->Path() : "");
        closed = false;
    }
    FileDelete(m_Accessor, kFileLabelResource);
    FileDelete(m_Entry, kFileLabelResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return closed;
}

// The handler's result is dropped and only the count is returned: asking for 100 bytes with 40
// left gives 40.
uint64_t DiskFile::Read(void* buffer, uint64_t length)
{
    uint64_t bytesRead = 0;
    if (IsOpen())
        m_Accessor->Read(length, buffer, &bytesRead);
    m_Position += bytesRead;
    return bytesRead;
}

uint64_t DiskFile::ReadAt(uint64_t offset, void* buffer, uint64_t length)
{
    uint64_t bytesRead = 0;
    if (!IsOpen())
        return 0;
    m_Accessor->ReadAt(offset, length, buffer, &bytesRead);
    // Reading 20 bytes at offset 100 leaves the position at 120. The value is bookkeeping only;
    // nothing here seeks the accessor to it.
    m_Position = offset + bytesRead;
    return bytesRead;
}

bool DiskFile::Write(const void* data, uint64_t length)
{
    uint64_t bytesWritten = 0;
    // When the file is not open the write is skipped and bytesWritten stays 0, so the position
    // does not move.
    const bool written = IsOpen() && m_Accessor->Write(length, data, &bytesWritten);
    m_Position += bytesWritten;
    return written && bytesWritten == length;
}

bool DiskFile::WriteAt(uint64_t offset, const void* data, uint64_t length)
{
    if (!IsOpen())
        return false;
    uint64_t bytesWritten = 0;
    const bool written = m_Accessor->WriteAt(offset, length, data, &bytesWritten);
    m_Position = offset + bytesWritten;
    return written && bytesWritten == length;
}
