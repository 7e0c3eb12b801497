#include "Platform/Corlib/System/ObjectEquality.h"

namespace corlib {

bool ObjectEquals(rt::Object* a, rt::Object* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->Equals(b);  // boxes compare by value (rt::Boxed)
}

int32_t ObjectHash(rt::Object* o) { return o == nullptr ? 0 : o->GetHashCode(); }

}  // namespace corlib
