// Compiled by the compile checks, never linked: a managed class may not own malloc'd storage.
#include <string>
#include <vector>

#include "Platform/Ravlet/Object.h"

class Holder : public rt::Object
{
    OLX_CLASS(Holder, rt::Object)
#if defined(MEMBER_STRING)
    std::string name;
#elif defined(MEMBER_VECTOR)
    std::vector<int> items;
#else
    int32_t count;
    rt::Ref<rt::Object> next;
#endif
};
