#pragma once
// System.Collections.Generic.Stack<T> and Queue<T> over managed arrays.
// Pop/Peek/Dequeue on an empty collection raise InvalidOperationException;
// iteration (Stack: last pushed first; Queue: oldest first) after a change
// raises InvalidOperationException. Threads: one thread at a time.
#include "Platform/Corlib/System/List.h"

namespace corlib {
[[noreturn]] void ThrowEmpty(const char* what);
}

namespace sys {

template <class T>
class Stack : public rt::Object {
  OLX_CLASS(Stack, rt::Object)

 public:
  rt::Ref<rt::Array<T>> _array;
  int32_t _size;
  int32_t _version;

  void ctor() {}
  int32_t get_Count() const { return _size; }
  void Push(T item) {
    if (!_array || _size == _array->Length()) {
      rt::Ref<rt::Array<T>> grown = rt::NewArray<T>(_size == 0 ? 4 : 2 * _size);
      if (_size) std::copy(_array->Items(), _array->Items() + _size, grown->Items());
      _array = grown;
    }
    _array->Items()[_size++] = item;
    ++_version;
  }
  T Pop() {
    if (_size == 0) corlib::ThrowEmpty("Stack empty.");
    T item = _array->Items()[--_size];
    _array->Items()[_size] = T{};
    ++_version;
    return item;
  }
  T Peek() const {
    if (_size == 0) corlib::ThrowEmpty("Stack empty.");
    return _array->Items()[_size - 1];
  }
  void Clear() {
    if (_array) std::fill(_array->Items(), _array->Items() + _size, T{});
    _size = 0;
    ++_version;
  }
  bool Contains(const T& item) const {
    for (int32_t i = 0; i < _size; ++i)
      if (corlib::DefaultEquality<T>::Equal(_array->Items()[i], item)) return true;
    return false;
  }
  rt::Ref<rt::Array<T>> ToArray() const {
    rt::Ref<rt::Array<T>> out = rt::NewArray<T>(_size);
    for (int32_t i = 0; i < _size; ++i) out->Items()[i] = _array->Items()[_size - 1 - i];
    return out;
  }

  class Iterator {
   public:
    Iterator(const Stack* s, int32_t left) : s_(s), left_(left), version_(s->_version) {}
    T operator*() const { return s_->_array->Items()[left_ - 1]; }
    Iterator& operator++() {
      --left_;
      return *this;
    }
    bool operator!=(const Iterator&) const {
      if (version_ != s_->_version) corlib::ThrowCollectionModified();
      return left_ > 0;
    }

   private:
    const Stack* s_;
    int32_t left_;
    int32_t version_;
  };
  Iterator begin() const { return Iterator(this, _size); }
  Iterator end() const { return Iterator(this, 0); }
};

template <class T>
class Queue : public rt::Object {
  OLX_CLASS(Queue, rt::Object)

 public:
  rt::Ref<rt::Array<T>> _array;
  int32_t _head;  // oldest element
  int32_t _size;
  int32_t _version;

  void ctor() {}
  int32_t get_Count() const { return _size; }
  void Enqueue(T item) {
    if (!_array || _size == _array->Length()) {
      rt::Ref<rt::Array<T>> grown = rt::NewArray<T>(_size == 0 ? 4 : 2 * _size);
      for (int32_t i = 0; i < _size; ++i) grown->Items()[i] = At(i);
      _array = grown;
      _head = 0;
    }
    _array->Items()[(_head + _size) % _array->Length()] = item;
    ++_size;
    ++_version;
  }
  T Dequeue() {
    if (_size == 0) corlib::ThrowEmpty("Queue empty.");
    T item = _array->Items()[_head];
    _array->Items()[_head] = T{};
    _head = (_head + 1) % _array->Length();
    --_size;
    ++_version;
    return item;
  }
  T Peek() const {
    if (_size == 0) corlib::ThrowEmpty("Queue empty.");
    return _array->Items()[_head];
  }
  void Clear() {
    for (int32_t i = 0; i < _size; ++i) _array->Items()[(_head + i) % _array->Length()] = T{};
    _head = 0;
    _size = 0;
    ++_version;
  }
  bool Contains(const T& item) const {
    for (int32_t i = 0; i < _size; ++i)
      if (corlib::DefaultEquality<T>::Equal(At(i), item)) return true;
    return false;
  }
  rt::Ref<rt::Array<T>> ToArray() const {
    rt::Ref<rt::Array<T>> out = rt::NewArray<T>(_size);
    for (int32_t i = 0; i < _size; ++i) out->Items()[i] = At(i);
    return out;
  }
  T At(int32_t i) const { return _array->Items()[(_head + i) % _array->Length()]; }

  class Iterator {
   public:
    Iterator(const Queue* q, int32_t index) : q_(q), index_(index), version_(q->_version) {}
    T operator*() const { return q_->At(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator&) const {
      if (version_ != q_->_version) corlib::ThrowCollectionModified();
      return index_ < q_->_size;
    }

   private:
    const Queue* q_;
    int32_t index_;
    int32_t version_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, _size); }
};

template <class T>
const rt::ClassRecord* Stack<T>::StaticClass() {
  static const rt::ClassRecord* record = rt::BuildClass<Stack<T>>(
      "Stack`1", "System.Collections.Generic", rt::kCoreImageName,
      [](rt::ClassBuilder<Stack<T>>& c) { c.generic_instance({&rt::ClassOf<T>}); });
  return record;
}

template <class T>
const rt::ClassRecord* Queue<T>::StaticClass() {
  static const rt::ClassRecord* record = rt::BuildClass<Queue<T>>(
      "Queue`1", "System.Collections.Generic", rt::kCoreImageName,
      [](rt::ClassBuilder<Queue<T>>& c) { c.generic_instance({&rt::ClassOf<T>}); });
  return record;
}

}  // namespace sys
