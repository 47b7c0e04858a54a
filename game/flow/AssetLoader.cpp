/*
 * Drives each label from request to release through three maps: its status, its loaded template
 * and the instances waiting for it. A request for an unloaded label queues an entry and starts a
 * load or joins the running one; OnLoadDone then stores the template and works off the queue.
 * Requests for a loaded label are instantiated directly from the stored template. EnvLoader adds
 * no state of its own and forwards its enable and disable events to the shared loader.
 */
#include "game/flow/AssetLoader.h"

#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"

using engine::Log;

void AssetLoader::OnCreate() {
    // A later copy leaves before touching instance_, so the first loader stays the one that
    // callers reach.
    if (instance_ && instance_.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(gameObject());
}

void AssetLoader::OnStart() { LoadAsset_Index(0); }

void AssetLoader::OnDisable() { ReleaseAllAssets(); }

void AssetLoader::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the surviving loader.
    if (instance_.get() == this) instance_.reset();
}

bool AssetLoader::ValidIndex(int index) const {
    // The size is cast to int so that a negative index compares as negative. With one label, 0
    // passes while -1 and 1 are refused with a warning.
    if (index < 0 || index >= static_cast<int>(AssetReferences.size())) {
        Log::Warning(engine::Format("Invalid index {0} for AssetReferences array.", index));
        return false;
    }
    return true;
}

AssetStatus AssetLoader::GetAssetStatus(const std::string& label) const {
    auto it = assetStatus.find(label);
    return it == assetStatus.end() ? AssetStatus::NotLoaded : it->second;
}

void AssetLoader::StartLoad(const std::string& label) {
    // Set before the request goes out, so that a completion cannot be overwritten by Loading and
    // further requests see a load in progress.
    assetStatus[label] = AssetStatus::Loading;
    // The callback may run after this component is gone, so it holds a Ref and tests it instead of
    // capturing a bare this.
    engine::Ref<AssetLoader> self(this);
    engine::Addressables::LoadAssetAsync(label, [self, label](bool ok, const engine::Template& t) {
        if (AssetLoader* loader = self.get()) {
            loader->OnLoadDone(label, ok, t);
        } else if (ok) {
            engine::Addressables::Release(t);  // nobody is left to hold it
        }
    });
}

void AssetLoader::OnLoadDone(const std::string& label, bool ok, const engine::Template& t) {
    // The queue is taken out first, so a callback that makes new requests cannot alter the list
    // being walked. On failure the waiting entries are dropped and their callbacks are not called.
    auto pending = std::move(pendingInstances[label]);
    pendingInstances.erase(label);
    if (!ok) {
        assetStatus[label] = AssetStatus::Failed;
        Log::Warning("Failed to load asset for reference: " + label);
        return;
    }
    // Template and status are stored before any callback runs, so a callback asking for the same
    // label gets its instance at once.
    loadedAssets[label] = t;
    assetStatus[label] = AssetStatus::Loaded;
    Log::Info("Asset loaded: " + t.name());
    for (auto& p : pending) {
        // A parent that went away meanwhile would only make the instance land somewhere unexpected.
        if (p.hadParent && !p.parent) continue;
        engine::SceneObject* obj = MakeInstance(t, p.parent.get());
        if (p.callback) p.callback(obj);
    }
}

engine::SceneObject* AssetLoader::MakeInstance(const engine::Template& t, engine::Transform* parent) {
    engine::SceneObject* obj = engine::Instantiate(t, parent);
    if (!obj) return nullptr;
    obj->SetActive(true);
    Log::Info("Asset instantiated: " + t.name());
    return obj;
}

void AssetLoader::LoadAsset(const std::string& label) {
    AssetStatus s = GetAssetStatus(label);
    // A Failed label passes this test, so calling again retries the load.
    if (s == AssetStatus::Loading || s == AssetStatus::Loaded) {
        Log::Warning("Asset " + label + " is already in the process of loading or already loaded.");
        return;
    }
    StartLoad(label);
}

void AssetLoader::LoadAsset_Index(int index) {
    if (!ValidIndex(index)) return;
    LoadAsset(AssetReferences[static_cast<size_t>(index)]);
}

void AssetLoader::LoadAssets_All() {
    for (const auto& label : AssetReferences) LoadAsset(label);
}

// Creates an instance only by way of a load: for a label that is already Loaded it warns and makes
// nothing. InstantiateAsset handles that case before calling here.
void AssetLoader::LoadAsset_immediate(const std::string& label, engine::Transform* parent) {
    AssetStatus s = GetAssetStatus(label);
    if (s == AssetStatus::Loaded) {
        Log::Warning("Asset " + label + " is already in the process of loading or already loaded.");
        return;
    }
    // While a load is running, the instance waits for it rather than being dropped.
    pendingInstances[label].push_back({engine::Ref<engine::Transform>(parent), parent != nullptr, {}});
    if (s == AssetStatus::Loading) {
        Log::Warning("Asset " + label + " is already in the process of loading or already loaded.");
        return;
    }
    StartLoad(label);
}

void AssetLoader::InstantiateAsset(const std::string& label, engine::Transform* parent) {
    if (GetAssetStatus(label) == AssetStatus::Loaded) {
        auto it = loadedAssets.find(label);
        if (it != loadedAssets.end() && it->second) MakeInstance(it->second, parent);
        return;
    }
    LoadAsset_immediate(label, parent);
    Log::Warning("No loaded asset found with label: " + label + " or the asset is still loading.");
}

void AssetLoader::InstantiateAsset_Index(int index, engine::Transform* parent) {
    if (!ValidIndex(index)) return;
    InstantiateAsset(AssetReferences[static_cast<size_t>(index)], parent);
}

engine::SceneObject* AssetLoader::InstantiateAsset_Index_Return(int index, engine::Transform* parent,
                                                                InstanceCallback onLater) {
    if (!ValidIndex(index)) return nullptr;
    const std::string& label = AssetReferences[static_cast<size_t>(index)];
    if (GetAssetStatus(label) == AssetStatus::Loaded) {
        auto it = loadedAssets.find(label);
        if (it != loadedAssets.end() && it->second) return MakeInstance(it->second, parent);
    }
    // Queued before StartLoad so that the completion finds it. hadParent separates a request made
    // without a parent from one whose parent has since gone. onLater is used only on this path,
    // not when the instance is returned directly or the index is invalid.
    pendingInstances[label].push_back({engine::Ref<engine::Transform>(parent), parent != nullptr, std::move(onLater)});
    if (GetAssetStatus(label) != AssetStatus::Loading) StartLoad(label);
    Log::Warning(engine::Format("Asset at index {0} (label: {1}) is not loaded or still loading.", index, label));
    return nullptr;
}

// Does not start a load; the caller gets an empty template unless the label is already Loaded.
engine::Template AssetLoader::GetAsset_Index(int index) {
    if (!ValidIndex(index)) return {};
    const std::string& label = AssetReferences[static_cast<size_t>(index)];
    if (GetAssetStatus(label) == AssetStatus::Loaded) return loadedAssets[label];
    Log::Warning(engine::Format("Asset at index {0} (label: {1}) is not loaded or failed to load.", index, label));
    return {};
}

void AssetLoader::ReleaseAsset(const std::string& label) {
    auto it = loadedAssets.find(label);
    if (it == loadedAssets.end()) {
        Log::Warning("Asset with label " + label + " not found.");
        return;
    }
    if (it->second) {
        // The name is copied while the template is still held, because it is logged after the
        // entry is erased.
        std::string name = it->second.name();
        engine::Addressables::Release(it->second);
        loadedAssets.erase(it);
        // With no entry the label reads as NotLoaded again, so a later request starts a fresh
        // load.
        assetStatus.erase(label);
        Log::Info("Asset " + name + " released.");
    }
}

void AssetLoader::ReleaseAsset_Index(int index) {
    if (!ValidIndex(index)) return;
    ReleaseAsset(AssetReferences[static_cast<size_t>(index)]);
}

void AssetLoader::ReleaseAllAssets() {
    for (auto& [label, t] : loadedAssets)
        if (t) engine::Addressables::Release(t);
    loadedAssets.clear();
    assetStatus.clear();
    Log::Info("All assets released.");
}

void EnvLoader::OnEnable() {
    AssetLoader* loader = AssetLoader::instance();
    if (!loader) return;
    // With both indices at their default 0 and nothing loaded, this call starts the load and
    // queues an instance; the preload below then finds the label Loading and only logs a warning.
    if (CanInstantiate) loader->InstantiateAsset_Index(AssetIndextoInstantiate, nullptr);
    if (CanLoad) loader->LoadAsset_Index(AssetIndextoLoad);
}

void EnvLoader::OnDisable() {
    AssetLoader* loader = AssetLoader::instance();
    if (!loader) return;
    if (CanRelease) loader->ReleaseAsset_Index(AssetIndextoInstantiate);
}
