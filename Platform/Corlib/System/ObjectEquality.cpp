#include "Platform/Corlib/System/ObjectEquality.h"

#include "Platform/Ravlet/Box.h"
#include "Runtime/Services/Utility/Hashes.h"

namespace corlib {

bool ObjectEquals(rt::Object* a, rt::Object* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const rt::ClassRecord* k = a->klass_;
  if (k->isValueType && !k->isEnum && k == b->klass_ && k->valueSize > 0) {
    // Floats: NaN equals NaN and -0 equals +0, as their Equals says.
    if (k == rt::ClassOf<double>()) return DefaultEquality<double>::Equal(rt::Unbox<double>(a), rt::Unbox<double>(b));
    if (k == rt::ClassOf<float>()) return DefaultEquality<float>::Equal(rt::Unbox<float>(a), rt::Unbox<float>(b));
    return std::memcmp(rt::UnboxAddress(a), rt::UnboxAddress(b), size_t(k->valueSize)) == 0;
  }
  if (k->isEnum && k == b->klass_)
    return std::memcmp(rt::UnboxAddress(a), rt::UnboxAddress(b), size_t(k->valueSize)) == 0;
  return a->Equals(b);
}

int32_t ObjectHash(rt::Object* o) {
  if (o == nullptr) return 0;
  const rt::ClassRecord* k = o->klass_;
  if (k->isValueType && k->valueSize > 0) {
    if (k == rt::ClassOf<double>()) return DefaultEquality<double>::Hash(rt::Unbox<double>(o));
    if (k == rt::ClassOf<float>()) return DefaultEquality<float>::Hash(rt::Unbox<float>(o));
    return int32_t(MurmurHash2A(rt::UnboxAddress(o), uint32_t(k->valueSize), 0x5bd1e995u));
  }
  return o->GetHashCode();
}

}  // namespace corlib
