#pragma once
// The engine's side of the two asset-bundle requests scripts hold: a bundle's creation and a load
// of assets from it. Nothing in this client loads bundles; a caller that did makes the operation,
// fills it and gives its managed request the operation (nativePtr, one reference).
// Main thread only. Objects are kept as instance ids and looked up when asked for, so a destroyed
// asset answers null.

#include "Runtime/Persistence/AsyncOperation.h"

#include <vector>

class AssetBundleCreateOperation : public ::AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

    InstanceID bundle = 0;          // 0: no bundle
    bool compatibilityChecks = true;
};

class AssetBundleLoadOperation : public ::AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

    // The loaded assets in load order.
    std::vector<InstanceID> assets;
    InstanceID GetFirstAsset() const { return assets.empty() ? 0 : assets.front(); }
    const std::vector<InstanceID>& GetAllAssets() const { return assets; }
};
