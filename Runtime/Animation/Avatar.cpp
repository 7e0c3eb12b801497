/*
 * Manages the avatar's constant so that animators never keep bindings to one that goes: each path
 * that drops or replaces it first releases the users.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Runtime/Serialize/ConvertingRead.h"

OLVEX_IMPLEMENT_SERIALIZE(Avatar)

namespace
{
movanto::memory::MovantoAllocator& AvatarDataAllocator()
{
    // Shared by all avatars and built on first use; blocks loaded through it must be freed through
    // it.
    static movanto::memory::MovantoAllocator allocator(kMemAnimation);
    return allocator;
}
} // namespace

Avatar::~Avatar()
{
    ReleaseAnimatorUsers(m_Users);
    AvatarDataAllocator().Deallocate(m_Constant);
}

void Avatar::ReleaseOnMainThread()
{
    ReleaseAnimatorUsers(m_Users);
    NamedObject::ReleaseOnMainThread();
}

void Avatar::SetConstant(const movanto::AvatarConstant* constant)
{
    ReleaseAnimatorUsers(m_Users);
    m_External = constant;
}

bool Avatar::SetStoredData(std::vector<uint8_t> blob)
{
    ReleaseAnimatorUsers(m_Users);
    AvatarDataAllocator().Deallocate(m_Constant);
    m_Constant = nullptr;
    // Cleared as well, because GetConstant prefers the external constant and would hide the loaded
    // one.
    m_External = nullptr;
    m_AvatarData = std::move(blob);
    if (m_AvatarData.empty())
        return false;
    m_Constant = movanto::LoadAvatarConstantBlob(m_AvatarData.data(), m_AvatarData.size(), AvatarDataAllocator());
    return m_Constant != nullptr;
}
