#pragma once
// System.IO streams: Stream, MemoryStream, BinaryReader, BinaryWriter and
// StringReader. Little-endian binary values; strings as a 7-bit encoded
// length then the bytes of the writer's encoding (UTF-8 by default).
// Errors as the class library raises them: EndOfStreamException for a value
// cut off at the end, NotSupportedException for growing a fixed buffer,
// ObjectDisposedException after Close, IOException for seeking before the
// start, ArgumentOutOfRangeException for bad ranges.
// Threads: one thread at a time per object.
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Ravlet/Collector.h"

namespace sys {

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

class Stream : public rt::Object {
  OLX_CLASS(Stream, rt::Object)

 public:
  virtual bool get_CanRead() { return false; }
  virtual bool get_CanWrite() { return false; }
  virtual bool get_CanSeek() { return false; }
  virtual int64_t get_Length();
  virtual int64_t get_Position();
  virtual void set_Position(int64_t value);
  virtual int32_t Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count);
  virtual void Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count);
  virtual int32_t ReadByte();  // -1 at the end
  virtual void WriteByte(uint8_t value);
  virtual int64_t Seek(int64_t offset, SeekOrigin origin);
  virtual void Flush() {}
  virtual void Close() {}
};

class MemoryStream : public Stream {
  OLX_CLASS(MemoryStream, Stream)

 public:
  rt::Ref<ByteArray> buffer_;
  int32_t origin_;    // first byte of the stream inside buffer_
  int32_t position_;  // relative to origin_
  int32_t length_;
  int32_t capacity_;  // usable bytes from origin_ (a window never reaches past its count)
  bool expandable_;
  bool writable_;
  bool closed_;

  void ctor() { ctor(0); }
  void ctor(int32_t capacity);
  void ctor(rt::Ref<ByteArray> buffer) { ctor(buffer, true); }
  void ctor(rt::Ref<ByteArray> buffer, bool writable);
  void ctor(rt::Ref<ByteArray> buffer, int32_t index, int32_t count, bool writable);

  bool get_CanRead() override { return !closed_; }
  bool get_CanWrite() override { return !closed_ && writable_; }
  bool get_CanSeek() override { return !closed_; }
  int64_t get_Length() override;
  int64_t get_Position() override;
  void set_Position(int64_t value) override;
  int32_t get_Capacity();
  int32_t Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
  void Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) override;
  int32_t ReadByte() override;
  void WriteByte(uint8_t value) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetLength(int64_t value);
  rt::Ref<ByteArray> ToArray();
  rt::Ref<ByteArray> GetBuffer();
  void Close() override { closed_ = true; }

 private:
  void CheckOpen();
  void EnsureCapacity(int32_t bytes);
};

class BinaryReader : public rt::Object {
  OLX_CLASS(BinaryReader, rt::Object)

 public:
  rt::Ref<Stream> stream_;
  rt::Ref<Encoding> encoding_;

  void ctor(rt::Ref<Stream> input) { ctor(input, Encoding::get_UTF8()); }
  void ctor(rt::Ref<Stream> input, rt::Ref<Encoding> encoding);
  rt::Ref<Stream> get_BaseStream() { return stream_; }
  bool ReadBoolean() { return ReadByte() != 0; }
  uint8_t ReadByte();
  int8_t ReadSByte() { return int8_t(ReadByte()); }
  rt::Ref<ByteArray> ReadBytes(int32_t count);  // shorter at the end of the stream
  int16_t ReadInt16() { return int16_t(ReadLittle(2)); }
  uint16_t ReadUInt16() { return uint16_t(ReadLittle(2)); }
  int32_t ReadInt32() { return int32_t(ReadLittle(4)); }
  uint32_t ReadUInt32() { return uint32_t(ReadLittle(4)); }
  int64_t ReadInt64() { return int64_t(ReadLittle(8)); }
  uint64_t ReadUInt64() { return ReadLittle(8); }
  float ReadSingle();
  double ReadDouble();
  rt::Ref<rt::String> ReadString();
  int32_t Read7BitEncodedInt();
  void Close();

 private:
  uint64_t ReadLittle(int bytes);
};

class BinaryWriter : public rt::Object {
  OLX_CLASS(BinaryWriter, rt::Object)

 public:
  rt::Ref<Stream> stream_;
  rt::Ref<Encoding> encoding_;

  void ctor(rt::Ref<Stream> output) { ctor(output, rt::New<UTF8Encoding>(false)); }
  void ctor(rt::Ref<Stream> output, rt::Ref<Encoding> encoding);
  rt::Ref<Stream> get_BaseStream() { return stream_; }
  void Write(bool value) { Write(uint8_t(value ? 1 : 0)); }
  void Write(uint8_t value) { stream_->WriteByte(value); }
  void Write(int8_t value) { Write(uint8_t(value)); }
  void Write(int16_t value) { WriteLittle(uint16_t(value), 2); }
  void Write(uint16_t value) { WriteLittle(value, 2); }
  void Write(int32_t value) { WriteLittle(uint32_t(value), 4); }
  void Write(uint32_t value) { WriteLittle(value, 4); }
  void Write(int64_t value) { WriteLittle(uint64_t(value), 8); }
  void Write(uint64_t value) { WriteLittle(value, 8); }
  void Write(float value);
  void Write(double value);
  void Write(rt::Ref<ByteArray> bytes);
  void Write(rt::Ref<ByteArray> bytes, int32_t index, int32_t count);
  void Write(rt::Ref<rt::String> value);  // length-prefixed
  void Write7BitEncodedInt(int32_t value);
  void Flush() { stream_->Flush(); }
  int64_t Seek(int32_t offset, SeekOrigin origin) { return stream_->Seek(offset, origin); }
  void Close();

 private:
  void WriteLittle(uint64_t value, int bytes);
};

class StringReader : public rt::Object {
  OLX_CLASS(StringReader, rt::Object)

 public:
  rt::Ref<rt::String> text_;
  int32_t position_;

  void ctor(rt::Ref<rt::String> text);
  int32_t Peek();  // -1 at the end
  int32_t Read();
  int32_t Read(rt::Ref<CharArray> buffer, int32_t index, int32_t count);
  rt::Ref<rt::String> ReadLine();  // null at the end; \n, \r and \r\n end a line
  rt::Ref<rt::String> ReadToEnd();
  void Close() { text_ = nullptr; }

 private:
  rt::String* Text();
};

}  // namespace sys
