#pragma once
// The avatar asset (a named asset of our own class id): the animation runtime's avatar constant
// (skeleton, poses, the human description of a humanoid) stored as one blob for the running
// platform. Reading checks the blob before it is used in place; a blob that fails its checks is
// reported once and the avatar holds no constant (animators then bind as without an avatar).
//
// Owns: the loaded constant (one block). Threads: main thread; the constant is read-only and
// may be read by an animator's jobs.

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"

#include <cstdint>
#include <vector>

class AnimationClip;
class Animator;

// An animator's link to an asset it is bound to (its avatar, its controller): the asset tells the
// animator before it goes or changes, so that nothing the animator built from it is used after.
struct AnimatorUserLink : SingleLink
{
    Animator* user = nullptr;
};

// An animator's list of the clips it binds without a controller (two-way links with each clip's
// users): a clip going or changing tells the animator through it.
struct AnimatorUserList : MutualLinkList
{
    Animator* user = nullptr;
};

// Each animator linked into users drops its bindings (and so its links); the list ends empty.
// goingClip: the clip whose users these are is being destroyed, so the trees the animators play
// forget it too.
void ReleaseAnimatorUsers(MutualLinkList& users, const AnimationClip* goingClip = nullptr);

class Avatar : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Avatar;

    Avatar(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    ~Avatar() override;
    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Avatar"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_AvatarData, "m_Avatar");
        if (transfer.IsReading())
            SetStoredData(std::move(m_AvatarData));
    }

    // Null while it holds none.
    const movanto::AvatarConstant* GetConstant() const { return m_External != nullptr ? m_External : m_Constant; }
    // Checks and adopts a stored blob; false (reported, no constant kept) when it fails.
    bool SetStoredData(std::vector<uint8_t> blob);
    // A constant made elsewhere, used in place and not freed here (null: none); stored data replaces it.
    // Either change first unbinds the animators that use the avatar.
    void SetConstant(const movanto::AvatarConstant* constant);

    // The animators bound to this avatar (their AnimatorUserLink entries).
    MutualLinkList& Users() { return m_Users; }

private:
    std::vector<uint8_t> m_AvatarData;
    MutualLinkList m_Users;
    movanto::AvatarConstant* m_Constant = nullptr; // loaded, freed here
    const movanto::AvatarConstant* m_External = nullptr;
};
