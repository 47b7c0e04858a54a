#pragma once
// Fetches large content (the city environment) from the addressable assets by label, remembers
// each label's status and template, and instantiates on request: now when loaded, or when the load
// completes. One copy lives for the whole run (later copies destroy themselves).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

enum class AssetStatus { NotLoaded, Loading, Loaded, Failed };

class AssetLoader final : public engine::Component {
public:
    using InstanceCallback = std::function<void(engine::SceneObject*)>;

    static AssetLoader* instance() { return instance_.get(); }

    // Editor data: asset labels; the index is the asset number callers use (0 = the city).
    std::vector<std::string> AssetReferences;

    void LoadAsset(const std::string& label);
    void LoadAsset_Index(int index);
    void LoadAssets_All();
    void LoadAsset_immediate(const std::string& label, engine::Transform* parent);
    void InstantiateAsset(const std::string& label, engine::Transform* parent);
    void InstantiateAsset_Index(int index, engine::Transform* parent);
    // The new instance when the template is loaded; otherwise nothing now, and the instance is made
    // (and handed to onLater, if given) when the running load completes.
    engine::SceneObject* InstantiateAsset_Index_Return(int index, engine::Transform* parent,
                                                       InstanceCallback onLater = {});
    engine::Template GetAsset_Index(int index);
    AssetStatus GetAssetStatus(const std::string& label) const;
    void ReleaseAsset(const std::string& label);
    void ReleaseAsset_Index(int index);
    void ReleaseAllAssets();
    void ReleaseAsset_All() { ReleaseAllAssets(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct PendingInstance {
        engine::Ref<engine::Transform> parent;
        bool hadParent = false;
        InstanceCallback callback;
    };
    bool ValidIndex(int index) const;
    // One load per label: later requests join the running one instead of starting another.
    void StartLoad(const std::string& label);
    void OnLoadDone(const std::string& label, bool ok, const engine::Template& t);
    engine::SceneObject* MakeInstance(const engine::Template& t, engine::Transform* parent);

    std::map<std::string, engine::Template> loadedAssets;
    std::map<std::string, AssetStatus> assetStatus;
    std::map<std::string, std::vector<PendingInstance>> pendingInstances;
    static inline engine::Ref<AssetLoader> instance_;
};

// Asks the loader to instantiate, preload and release templates as it is enabled and disabled.
class EnvLoader final : public engine::Component {
public:
    bool CanInstantiate = true;
    bool CanRelease = true;
    bool CanLoad = true;
    int AssetIndextoInstantiate = 0;
    int AssetIndextoLoad = 0;

    void OnEnable() override;
    void OnDisable() override;
};
