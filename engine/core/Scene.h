#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Root objects in scene order (creation order unless reordered).
    const std::vector<SceneObject*>& GetRootGameObjects() const {
        if (rootHoles_ > 0) CloseRootHoles();
        return roots_;
    }
    SceneObject* FindRootByName(std::string_view name) const;
    bool IsPersistent() const { return buildIndex_ == kPersistentIndex; }

    static constexpr int kPersistentIndex = -1;

private:
    friend class Engine;
    friend class SceneObject;
    friend class Transform;
    int buildIndex_ = -1;
    std::string name_;
    bool loaded_ = false;
    // Leaving roots are only blanked (constant work, so a thousand separate destroys stay linear);
    // the holes close before anyone reads the list.
    void AddRoot(SceneObject* obj);
    void RemoveRoot(SceneObject* obj);
    void CloseRootHoles() const;
    mutable std::vector<SceneObject*> roots_;
    mutable size_t rootHoles_ = 0;
};

// A scene is made by its builder; the builder only creates objects and sets fields: callbacks run
// once it returns, object by object in scene order.
using SceneBuilder = std::function<void()>;

struct SceneDefinition {
    int buildIndex = 0;
    std::string name;
    SceneBuilder build;
    // Frames an asynchronous load takes to reach 0.9 (the preparation a real load would do).
    int asyncLoadFrames = 20;
};

// An asynchronous scene load: progress climbs to 0.9 and holds there until activation is allowed.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    int buildIndex_ = 0;
    int framesDone_ = 0;
    int framesNeeded_ = 1;
    float progress_ = 0;
    bool done_ = false;
    bool activating_ = false;
};

}  // namespace engine
