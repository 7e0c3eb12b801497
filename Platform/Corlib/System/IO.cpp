#include "Platform/Corlib/System/IO.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"

namespace sys {
namespace {

constexpr int32_t kMaxLength = INT32_MAX;

void CheckBuffer(const rt::Ref<ByteArray>& buffer, int32_t offset, int32_t count) {
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  if (offset < 0) corlib::ThrowArgumentOutOfRange("offset");
  if (count < 0) corlib::ThrowArgumentOutOfRange("count");
  if (buffer->Length() - offset < count)
    corlib::ThrowArgument("Offset and length were out of bounds for the array or count is greater than the number of "
                          "elements from index to the end of the source collection.");
}

}  // namespace

// ---- Stream ------------------------------------------------------------------

int64_t Stream::get_Length() { corlib::ThrowNotSupported("Stream does not support seeking."); }
int64_t Stream::get_Position() { corlib::ThrowNotSupported("Stream does not support seeking."); }
void Stream::set_Position(int64_t) { corlib::ThrowNotSupported("Stream does not support seeking."); }
int32_t Stream::Read(rt::Ref<ByteArray>, int32_t, int32_t) { corlib::ThrowNotSupported("Stream does not support reading."); }
void Stream::Write(rt::Ref<ByteArray>, int32_t, int32_t) { corlib::ThrowNotSupported("Stream does not support writing."); }
int64_t Stream::Seek(int64_t, SeekOrigin) { corlib::ThrowNotSupported("Stream does not support seeking."); }

int32_t Stream::ReadByte() {
  rt::Ref<ByteArray> one = rt::NewArray<uint8_t>(1);
  return Read(one, 0, 1) == 0 ? -1 : one->Items()[0];
}

void Stream::WriteByte(uint8_t value) {
  rt::Ref<ByteArray> one = rt::NewArray<uint8_t>(1);
  one->Items()[0] = value;
  Write(one, 0, 1);
}

// ---- MemoryStream --------------------------------------------------------------

void MemoryStream::ctor(int32_t capacity) {
  if (capacity < 0) corlib::ThrowArgumentOutOfRange("capacity");
  buffer_ = rt::NewArray<uint8_t>(capacity);
  capacity_ = capacity;
  expandable_ = true;
  writable_ = true;
}

void MemoryStream::ctor(rt::Ref<ByteArray> buffer, bool writable) {
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  ctor(buffer, 0, buffer->Length(), writable);
}

void MemoryStream::ctor(rt::Ref<ByteArray> buffer, int32_t index, int32_t count, bool writable) {
  CheckBuffer(buffer, index, count);
  buffer_ = buffer;
  origin_ = index;
  length_ = count;
  capacity_ = count;
  writable_ = writable;
  expandable_ = false;
}

void MemoryStream::CheckOpen() {
  if (closed_) corlib::ThrowObjectDisposed("System.IO.MemoryStream");
}

int64_t MemoryStream::get_Length() {
  CheckOpen();
  return length_;
}

int64_t MemoryStream::get_Position() {
  CheckOpen();
  return position_;
}

void MemoryStream::set_Position(int64_t value) {
  CheckOpen();
  if (value < 0 || value > kMaxLength) corlib::ThrowArgumentOutOfRange("value");
  position_ = int32_t(value);
}

int32_t MemoryStream::get_Capacity() {
  CheckOpen();
  return capacity_;
}

void MemoryStream::EnsureCapacity(int32_t bytes) {
  if (bytes <= capacity_) return;
  if (!expandable_) corlib::ThrowNotSupported("Memory stream is not expandable.");
  int64_t capacity = std::max<int64_t>({bytes, 256, int64_t(buffer_->Length()) * 2});
  if (capacity > kMaxLength) capacity = kMaxLength;
  rt::Ref<ByteArray> grown = rt::NewArray<uint8_t>(int32_t(capacity));
  std::memcpy(grown->Items(), buffer_->Items(), size_t(length_));
  buffer_ = grown;
  capacity_ = grown->Length();
}

int32_t MemoryStream::Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  CheckOpen();
  CheckBuffer(buffer, offset, count);
  const int32_t n = std::max(0, std::min(count, length_ - position_));
  if (n > 0) std::memmove(buffer->Items() + offset, buffer_->Items() + origin_ + position_, size_t(n));
  position_ += n;
  return n;
}

void MemoryStream::Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  CheckOpen();
  CheckBuffer(buffer, offset, count);
  if (!writable_) corlib::ThrowNotSupported("Stream does not support writing.");
  if (int64_t(position_) + count > kMaxLength) corlib::ThrowArgumentOutOfRange("count");
  const int32_t end = position_ + count;
  EnsureCapacity(end);
  uint8_t* base = buffer_->Items() + origin_;
  if (position_ > length_) std::memset(base + length_, 0, size_t(position_ - length_));  // a gap reads as zeros
  if (count > 0) std::memmove(base + position_, buffer->Items() + offset, size_t(count));
  position_ = end;
  length_ = std::max(length_, end);
}

int32_t MemoryStream::ReadByte() {
  CheckOpen();
  if (position_ >= length_) return -1;
  return buffer_->Items()[origin_ + position_++];
}

void MemoryStream::WriteByte(uint8_t value) {
  rt::Ref<ByteArray> one = rt::NewArray<uint8_t>(1);
  one->Items()[0] = value;
  Write(one, 0, 1);
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  CheckOpen();
  int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = position_; break;
    case SeekOrigin::End: base = length_; break;
    default: corlib::ThrowArgument("Invalid seek origin.");
  }
  const int64_t target = base + offset;
  if (target < 0) rt::ThrowNew<IOException>("An attempt was made to move the position before the beginning of the stream.");
  if (target > kMaxLength) corlib::ThrowArgumentOutOfRange("offset");
  position_ = int32_t(target);
  return target;
}

void MemoryStream::SetLength(int64_t value) {
  CheckOpen();
  if (!writable_) corlib::ThrowNotSupported("Stream does not support writing.");
  if (value < 0 || value > kMaxLength) corlib::ThrowArgumentOutOfRange("value");
  EnsureCapacity(int32_t(value));
  if (value > length_) std::memset(buffer_->Items() + origin_ + length_, 0, size_t(value - length_));
  length_ = int32_t(value);
  if (position_ > length_) position_ = length_;
}

rt::Ref<ByteArray> MemoryStream::ToArray() {
  return corlib::NewByteArray({buffer_->Items() + origin_, size_t(length_)});
}

rt::Ref<ByteArray> MemoryStream::GetBuffer() { return buffer_; }

// ---- BinaryReader ----------------------------------------------------------------

void BinaryReader::ctor(rt::Ref<Stream> input, rt::Ref<Encoding> encoding) {
  if (!input) corlib::ThrowArgumentNull("input");
  if (!encoding) corlib::ThrowArgumentNull("encoding");
  if (!input->get_CanRead()) corlib::ThrowArgument("Stream was not readable.");
  stream_ = input;
  encoding_ = encoding;
}

uint8_t BinaryReader::ReadByte() {
  if (!stream_) corlib::ThrowObjectDisposed("System.IO.BinaryReader");
  const int32_t b = stream_->ReadByte();
  if (b < 0) corlib::ThrowEndOfStream();
  return uint8_t(b);
}

uint64_t BinaryReader::ReadLittle(int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(ReadByte()) << (8 * i);
  return v;
}

float BinaryReader::ReadSingle() { return std::bit_cast<float>(uint32_t(ReadLittle(4))); }
double BinaryReader::ReadDouble() { return std::bit_cast<double>(ReadLittle(8)); }

rt::Ref<ByteArray> BinaryReader::ReadBytes(int32_t count) {
  if (count < 0) corlib::ThrowArgumentOutOfRange("count");
  if (!stream_) corlib::ThrowObjectDisposed("System.IO.BinaryReader");
  rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(count);
  int32_t got = 0;
  while (got < count) {
    const int32_t n = stream_->Read(out, got, count - got);
    if (n == 0) break;
    got += n;
  }
  if (got == count) return out;
  return corlib::NewByteArray({out->Items(), size_t(got)});
}

int32_t BinaryReader::Read7BitEncodedInt() {
  uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const uint8_t b = ReadByte();
    value |= uint32_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return int32_t(value);
  }
  corlib::ThrowFormat("Too many bytes in what should have been a 7 bit encoded Int32.");
}

rt::Ref<rt::String> BinaryReader::ReadString() {
  const int32_t length = Read7BitEncodedInt();
  if (length < 0) rt::ThrowFormat(rt::ClassOf<IOException>(), "Invalid string length %d", length);
  rt::Ref<ByteArray> bytes = ReadBytes(length);
  if (bytes->Length() < length) corlib::ThrowEndOfStream();
  return encoding_->GetString(bytes);
}

void BinaryReader::Close() {
  if (stream_) stream_->Close();
  stream_ = nullptr;
}

// ---- BinaryWriter ----------------------------------------------------------------

void BinaryWriter::ctor(rt::Ref<Stream> output, rt::Ref<Encoding> encoding) {
  if (!output) corlib::ThrowArgumentNull("output");
  if (!encoding) corlib::ThrowArgumentNull("encoding");
  if (!output->get_CanWrite()) corlib::ThrowArgument("Stream was not writable.");
  stream_ = output;
  encoding_ = encoding;
}

void BinaryWriter::WriteLittle(uint64_t value, int bytes) {
  rt::Ref<ByteArray> b = rt::NewArray<uint8_t>(bytes);
  for (int i = 0; i < bytes; ++i) b->Items()[i] = uint8_t(value >> (8 * i));
  stream_->Write(b, 0, bytes);
}

void BinaryWriter::Write(float value) { WriteLittle(std::bit_cast<uint32_t>(value), 4); }
void BinaryWriter::Write(double value) { WriteLittle(std::bit_cast<uint64_t>(value), 8); }

void BinaryWriter::Write(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("buffer");
  stream_->Write(bytes, 0, bytes->Length());
}

void BinaryWriter::Write(rt::Ref<ByteArray> bytes, int32_t index, int32_t count) { stream_->Write(bytes, index, count); }

void BinaryWriter::Write7BitEncodedInt(int32_t value) {
  uint32_t v = uint32_t(value);
  while (v >= 0x80) {
    stream_->WriteByte(uint8_t(v | 0x80));
    v >>= 7;
  }
  stream_->WriteByte(uint8_t(v));
}

void BinaryWriter::Write(rt::Ref<rt::String> value) {
  if (!value) corlib::ThrowArgumentNull("value");
  rt::Ref<ByteArray> bytes = encoding_->GetBytes(value);
  Write7BitEncodedInt(bytes->Length());
  Write(bytes);
}

void BinaryWriter::Close() {
  if (stream_) stream_->Close();
}

// ---- StringReader ----------------------------------------------------------------

void StringReader::ctor(rt::Ref<rt::String> text) {
  if (!text) corlib::ThrowArgumentNull("s");
  text_ = text;
  position_ = 0;
}

rt::String* StringReader::Text() {
  if (!text_) corlib::ThrowObjectDisposed("System.IO.StringReader");
  return text_.get();
}

int32_t StringReader::Peek() {
  rt::String* t = Text();
  return position_ < t->Length() ? t->Chars()[position_] : -1;
}

int32_t StringReader::Read() {
  rt::String* t = Text();
  return position_ < t->Length() ? t->Chars()[position_++] : -1;
}

int32_t StringReader::Read(rt::Ref<CharArray> buffer, int32_t index, int32_t count) {
  corlib::CheckRange(buffer.get(), index, count, "buffer");
  rt::String* t = Text();
  const int32_t n = std::min(count, t->Length() - position_);
  if (n > 0) std::memcpy(buffer->Items() + index, t->Chars() + position_, size_t(n) * sizeof(char16_t));
  position_ += n;
  return n;
}

rt::Ref<rt::String> StringReader::ReadLine() {
  rt::String* t = Text();
  if (position_ >= t->Length()) return nullptr;
  const std::u16string_view v = t->View();
  const size_t start = size_t(position_);
  size_t end = v.find_first_of(u"\r\n", start);
  if (end == std::u16string_view::npos) end = v.size();
  position_ = int32_t(end);
  if (end < v.size()) {
    ++position_;
    if (v[end] == u'\r' && end + 1 < v.size() && v[end + 1] == u'\n') ++position_;
  }
  return rt::NewString(v.substr(start, end - start));
}

rt::Ref<rt::String> StringReader::ReadToEnd() {
  rt::String* t = Text();
  const std::u16string_view rest = t->View().substr(size_t(position_));
  position_ = t->Length();
  return rt::NewString(rest);
}

OLX_REGISTER_NAMED(Stream, "Stream", "System.IO", rt::kCoreImageName) { c.abstract_(); }
OLX_REGISTER_NAMED(MemoryStream, "MemoryStream", "System.IO", rt::kCoreImageName) {
  c.ctor(rt::overload<void()>(&MemoryStream::ctor));
  c.method("ToArray", &MemoryStream::ToArray);
}
OLX_REGISTER_NAMED(BinaryReader, "BinaryReader", "System.IO", rt::kCoreImageName) {}
OLX_REGISTER_NAMED(BinaryWriter, "BinaryWriter", "System.IO", rt::kCoreImageName) {}
OLX_REGISTER_NAMED(StringReader, "StringReader", "System.IO", rt::kCoreImageName) {
  c.ctor(&StringReader::ctor);
  c.method("ReadLine", &StringReader::ReadLine);
  c.method("ReadToEnd", &StringReader::ReadToEnd);
}

}  // namespace sys
