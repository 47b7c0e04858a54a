#pragma once
// One reachable instance per manager type: Singleton<T> for managers that belong to one scene,
// SingletonPresistent<T> (spelled so) for managers that survive scene changes. Both find an
// instance placed in the loaded scenes or create one on demand; neither answers while quitting.
#include "engine/core/Engine.h"
#include "engine/core/TypeName.h"

namespace Tovrin::Singleton {

namespace detail {
// The lookup both kinds share: the stored instance, else the first active one in the loaded
// scenes, else (when asked) a new object named after the class.
template <class T>
T* FindOrCreate(engine::Ref<T>& instance, bool& quitting, bool create) {
    // A quit heard by an engine that has gone says nothing about the one running now: a second
    // game session in the same process must find its managers again.
    if (quitting)
        if (const engine::Engine* e = engine::Engine::CurrentOrNull(); e && !e->IsQuitting()) quitting = false;
    // The engine's own flag counts too: a type with no live instance never heard the quit, and a
    // manager made during teardown would outlive the scene that is going away.
    if (quitting || engine::Application::isQuitting()) return nullptr;
    if (!instance) instance = engine::FindObjectOfType<T>();
    if (!instance && create) {
        // Made on demand it has none of the references content would have wired.
        engine::SceneObject* obj = engine::SceneObject::Create(engine::ShortTypeName<T>());
        T* made = obj->AddComponent<T>();
        if (!instance) instance = made;  // a persistent one may have registered itself meanwhile
    }
    return instance.get();
}
}  // namespace detail

template <class T>
class Singleton : public engine::Component {
public:
    static T* GetInstance() { return detail::FindOrCreate(instance, m_applicationIsQuitting, true); }
    // Does not create one: for shutdown paths and "if X exists" tests.
    static T* ExistingInstance() { return detail::FindOrCreate(instance, m_applicationIsQuitting, false); }
    static bool IsQuitting() { return m_applicationIsQuitting; }
    // Test fixtures start every case as a fresh process would.
    static void ResetForTests() {
        instance.reset();
        m_applicationIsQuitting = false;
    }
    void OnApplicationQuit() override { m_applicationIsQuitting = true; }

protected:
    static inline engine::Ref<T> instance;
    static inline bool m_applicationIsQuitting = false;
};

template <class T>
class SingletonPresistent : public engine::Component {
public:
    static T* GetInstance() { return detail::FindOrCreate(instance, m_applicationIsQuitting, true); }
    static T* ExistingInstance() { return detail::FindOrCreate(instance, m_applicationIsQuitting, false); }
    static bool IsQuitting() { return m_applicationIsQuitting; }
    static void ResetForTests() {
        instance.reset();
        m_applicationIsQuitting = false;
    }

    // The first copy to wake up wins and survives scene changes; later copies destroy their whole
    // object (the duplicate that came with a newly loaded scene). A derived creation step replaces
    // this one unless it calls it.
    void OnCreate() override {
        T* self = static_cast<T*>(this);
        if (!instance) {
            instance = self;
            engine::DontDestroyOnLoad(gameObject());
        } else if (instance.get() != self) {
            engine::Destroy(gameObject());
        } else {
            engine::DontDestroyOnLoad(gameObject());
        }
    }
    void OnApplicationQuit() override { m_applicationIsQuitting = true; }

protected:
    static inline engine::Ref<T> instance;
    static inline bool m_applicationIsQuitting = false;
};

}  // namespace Tovrin::Singleton
