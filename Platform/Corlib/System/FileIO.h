#pragma once
// System.IO files: File (exists, delete, move, read and write whole files) and FileStream (one open
// file descriptor, read or write). Paths are UTF-8 texts of the platform's file system.
// Errors as the class library raises them: FileNotFoundException for a missing file to open for
// reading, IOException for any other failure of the file system (with the platform's reason),
// ObjectDisposedException after Close, ArgumentException for a null or empty path.
// File::WriteAllBytes replaces the file as a whole: the bytes go to a temporary file beside it
// that is renamed over the old one, so a reader never sees half a file.
// A FileStream that becomes unreachable without Close is closed by its finalizer.
// Threads: one thread at a time per object; File's members from any attached thread.
#include "Platform/Corlib/System/IO.h"

namespace sys {

enum class FileMode : int32_t { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class FileAccess : int32_t { Read = 1, Write = 2, ReadWrite = 3 };

class File : public rt::Object {
  OLX_CLASS(File, rt::Object)

 public:
  // False for a null path, a folder or anything that cannot be read as a file.
  static bool Exists(rt::Ref<rt::String> path);
  // Nothing happens when the file does not exist.
  static void Delete(rt::Ref<rt::String> path);
  // Renames the file in one step; a file already at the destination is replaced.
  static void Move(rt::Ref<rt::String> source, rt::Ref<rt::String> destination);
  static rt::Ref<ByteArray> ReadAllBytes(rt::Ref<rt::String> path);
  static void WriteAllBytes(rt::Ref<rt::String> path, rt::Ref<ByteArray> bytes);
};

class FileStream : public Stream {
  OLX_CLASS(FileStream, Stream)

 public:
  int32_t fd_;  // -1 when closed
  bool canRead_;
  bool canWrite_;

  void ctor(rt::Ref<rt::String> path, FileMode mode, FileAccess access);

  bool get_CanRead() override { return fd_ >= 0 && canRead_; }
  bool get_CanWrite() override { return fd_ >= 0 && canWrite_; }
  bool get_CanSeek() override { return fd_ >= 0; }
  int64_t get_Length() override;
  int64_t get_Position() override;
  void set_Position(int64_t value) override;
  // Fewer bytes than asked only at the end of the file.
  int32_t Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
  void Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void Flush() override;
  void Close() override;
  void Finalize() override;

 private:
  void CheckOpen();
};

}  // namespace sys
