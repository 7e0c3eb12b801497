#include "Platform/Corlib/System/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

namespace sys {
namespace {

std::string PathOf(const rt::Ref<rt::String>& path) {
  if (!path) corlib::ThrowArgumentNull("path");
  if (path->Length() == 0) corlib::ThrowArgument("Empty path name is not legal.");
  return rt::StringToUtf8(path.get());
}

[[noreturn]] void ThrowIo(const char* what, const std::string& path, int error) {
  const std::string message = std::string(what) + " \"" + path + "\": " + std::strerror(error);
  if (error == ENOENT)
    rt::ThrowNew<FileNotFoundException>(message.c_str());
  rt::ThrowNew<IOException>(message.c_str());
}

void WriteWhole(int fd, const uint8_t* bytes, size_t count, const std::string& path) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowIo("Could not write", path, errno);
    bytes += n;
    count -= size_t(n);
  }
}

}  // namespace

// ---- File --------------------------------------------------------------------

bool File::Exists(rt::Ref<rt::String> path) {
  if (!path || path->Length() == 0) return false;
  struct stat info {};
  return ::stat(rt::StringToUtf8(path.get()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void File::Delete(rt::Ref<rt::String> path) {
  const std::string p = PathOf(path);
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) ThrowIo("Could not delete", p, errno);
}

void File::Move(rt::Ref<rt::String> source, rt::Ref<rt::String> destination) {
  const std::string from = PathOf(source);
  const std::string to = PathOf(destination);
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowIo("Could not move", from, errno);
}

rt::Ref<ByteArray> File::ReadAllBytes(rt::Ref<rt::String> path) {
  rt::Ref<FileStream> stream = rt::New<FileStream>(path, FileMode::Open, FileAccess::Read);
  const int64_t length = stream->get_Length();
  if (length > INT32_MAX) {
    stream->Close();
    rt::ThrowNew<IOException>("The file is too long.");
  }
  rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(length));
  int32_t done = 0;
  while (done < bytes->Length()) {
    const int32_t n = stream->Read(bytes, done, bytes->Length() - done);
    if (n == 0) break;  // shortened while reading
    done += n;
  }
  stream->Close();
  if (done < bytes->Length()) {
    rt::Ref<ByteArray> shorter = rt::NewArray<uint8_t>(done);
    std::memcpy(shorter->Items(), bytes->Items(), size_t(done));
    return shorter;
  }
  return bytes;
}

void File::WriteAllBytes(rt::Ref<rt::String> path, rt::Ref<ByteArray> bytes) {
  const std::string p = PathOf(path);
  if (!bytes) corlib::ThrowArgumentNull("bytes");
  const std::string temporary = p + ".partial";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowIo("Could not create", temporary, errno);
  try {
    WriteWhole(fd, bytes->Items(), size_t(bytes->Length()), temporary);
    if (::fsync(fd) != 0) ThrowIo("Could not flush", temporary, errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temporary.c_str(), p.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    ThrowIo("Could not replace", p, error);
  }
}

// ---- FileStream ----------------------------------------------------------------

void FileStream::ctor(rt::Ref<rt::String> path, FileMode mode, FileAccess access) {
  fd_ = -1;
  const std::string p = PathOf(path);
  canRead_ = access == FileAccess::Read || access == FileAccess::ReadWrite;
  canWrite_ = access == FileAccess::Write || access == FileAccess::ReadWrite;
  int flags = O_CLOEXEC | (canRead_ && canWrite_ ? O_RDWR : canWrite_ ? O_WRONLY : O_RDONLY);
  switch (mode) {
    case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
    case FileMode::Open: break;
    case FileMode::OpenOrCreate: flags |= O_CREAT; break;
    case FileMode::Truncate: flags |= O_TRUNC; break;
    case FileMode::Append: flags |= O_CREAT | O_APPEND; break;
  }
  if (mode != FileMode::Open && mode != FileMode::OpenOrCreate && !canWrite_)
    corlib::ThrowArgument("This file mode needs write access.");
  const int fd = ::open(p.c_str(), flags, 0644);
  if (fd < 0) ThrowIo("Could not open", p, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    rt::ThrowNew<IOException>(("Not a file: \"" + p + "\"").c_str());
  }
  fd_ = fd;
}

void FileStream::CheckOpen() {
  if (fd_ < 0) corlib::ThrowObjectDisposed("FileStream");
}

int64_t FileStream::get_Length() {
  CheckOpen();
  struct stat info {};
  if (::fstat(fd_, &info) != 0) rt::ThrowNew<IOException>("Could not read the file's length.");
  return info.st_size;
}

int64_t FileStream::get_Position() { return Seek(0, SeekOrigin::Current); }

void FileStream::set_Position(int64_t value) {
  if (value < 0) corlib::ThrowArgumentOutOfRange("value");
  Seek(value, SeekOrigin::Begin);
}

int32_t FileStream::Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  CheckOpen();
  corlib::CheckRange(buffer.get(), offset, count, "buffer");
  if (!canRead_) corlib::ThrowNotSupported("Stream does not support reading.");
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, buffer->Items() + offset + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) rt::ThrowNew<IOException>(std::strerror(errno));
    if (n == 0) break;
    done += int32_t(n);
  }
  return done;
}

void FileStream::Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  CheckOpen();
  corlib::CheckRange(buffer.get(), offset, count, "buffer");
  if (!canWrite_) corlib::ThrowNotSupported("Stream does not support writing.");
  WriteWhole(fd_, buffer->Items() + offset, size_t(count), "stream");
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  CheckOpen();
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd_, off_t(offset), whence);
  if (at < 0) rt::ThrowNew<IOException>("An attempt was made to move the position before the beginning.");
  return at;
}

void FileStream::Flush() {
  CheckOpen();
  if (canWrite_) ::fsync(fd_);
}

void FileStream::Close() {
  if (fd_ < 0) return;
  if (canWrite_) ::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
}

void FileStream::Finalize() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

OLX_REGISTER_NAMED(File, "File", "System.IO", rt::kCoreImageName) {}
OLX_REGISTER_NAMED(FileStream, "FileStream", "System.IO", rt::kCoreImageName) {}

}  // namespace sys
