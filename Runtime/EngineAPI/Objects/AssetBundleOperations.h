#pragma once
// The engine's side of the two asset-bundle requests scripts hold: a bundle's creation and a load
// of assets from a registered bundle (AssetBundleManager). Nothing in this client opens bundles
// yet; a caller that registers one makes the operation, fills it and gives its managed request the
// operation (nativePtr, one reference).
// Main thread only. Objects are kept as instance ids and looked up when asked for, so a destroyed
// asset answers null (and is left out of the list), as does a bundle no longer registered.

#include "Runtime/Persistence/AsyncOperation.h"

#include <string>
#include <vector>

namespace rt
{
struct ClassRecord;
}

class AssetBundleCreateOperation : public ::AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

    InstanceID bundle = 0;          // 0: no bundle
    bool compatibilityChecks = true;
};

// A load of assets from a bundle: its main asset, or the entries [first, last) of its container
// whose objects are of the requested managed type (null: any).
class AssetBundleLoadOperation : public ::AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

    std::string bundleName;
    bool mainAsset = false;
    size_t first = 0, last = 0;
    const rt::ClassRecord* type = nullptr;

    // The matching assets that still resolve, in container order.
    std::vector<InstanceID> GetAllAssets() const;
    InstanceID GetFirstAsset() const;
};
