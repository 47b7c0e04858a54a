#pragma once
// A shared call trace for lifecycle tests: components and systems that write one line per callback,
// so a test can assert the exact order the engine called them in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace core_testing {

class CallTrace {
public:
    static std::vector<std::string>*& Sink() {
        static std::vector<std::string>* sink = nullptr;
        return sink;
    }
    static void Note(std::string line) {
        if (Sink()) Sink()->push_back(std::move(line));
    }
};

// Records every lifecycle callback as "id:callback".
class TraceComponent : public engine::Component {
public:
    // The id comes in through the constructor: on an active object, creation and enable run inside
    // AddComponent, before the caller could set a field.
    explicit TraceComponent(std::string id_ = "r") : id(std::move(id_)) {}
    std::string id;
    // Physics steps fall on some frames and not others; only tests about the step itself want them.
    bool traceFixed = false;
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnFixedUpdate() override {
        if (traceFixed) Note("fixed");
    }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void Note(const char* what) const { CallTrace::Note(id + ":" + what); }
};

inline const char* PhaseName(engine::SystemPhase p) {
    switch (p) {
        case engine::SystemPhase::FixedSimulate:
            return "FixedSimulate";
        case engine::SystemPhase::FixedDispatch:
            return "FixedDispatch";
        case engine::SystemPhase::Navigation:
            return "Navigation";
        case engine::SystemPhase::Tweens:
            return "Tweens";
        case engine::SystemPhase::Animation:
            return "Animation";
        case engine::SystemPhase::AfterLateUpdate:
            return "AfterLateUpdate";
        case engine::SystemPhase::Render:
            return "Render";
        case engine::SystemPhase::EndOfFrame:
            return "EndOfFrame";
    }
    return "?";
}

// A module system that only reports when the frame loop hands it a phase.
class TraceSystem : public engine::EngineSystem {
public:
    void RunPhase(engine::SystemPhase phase) override { CallTrace::Note(std::string("system:") + PhaseName(phase)); }
    void OnSceneUnloading(engine::Scene& scene) override { CallTrace::Note("system:unloading " + scene.name()); }
};

// Installs itself as the trace sink for the lifetime of a test.
class TraceScope {
public:
    TraceScope() { CallTrace::Sink() = &lines_; }
    ~TraceScope() { CallTrace::Sink() = nullptr; }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines_) n += l == line;
        return n;
    }

private:
    std::vector<std::string> lines_;
};

using Lines = std::vector<std::string>;

}  // namespace core_testing
