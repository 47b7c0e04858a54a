#pragma once
// Start-up of the bus: every event type of the game gets its bus before the first scene loads.
//
// C++ has no run-time type discovery, so the game's code modules declare their event types in a
// registration list (EventBusUtil.cpp), in declaration order; PredefinedAssemblyUtil then walks the
// two game modules, main first, exactly as a type scan would. The editor module kinds exist so such
// modules are recognised and skipped.
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Tovrin::Events {

struct EventTypeInfo {
    std::type_index type;
    std::string name;          // short name, e.g. "OnControllerChanged"
    std::type_index implements;  // the marker interface it implements
};

struct EventBusTypeInfo {
    std::string name;  // "EventBus<OnControllerChanged>"
    void (*clear)();
};

class PredefinedAssemblyUtil {
public:
    enum class AssemblyType { AssemblyGame, AssemblyEditor, AssemblyEditorFirstPass, AssemblyGameFirstPass };
    struct Module {
        std::string name;
        std::vector<EventTypeInfo> types;
    };
    // Names of the code modules the game is built from.
    static constexpr const char* kGameModule = "citydrive-game";
    static constexpr const char* kEditorModule = "citydrive-editor";
    static constexpr const char* kEditorFirstPassModule = "citydrive-editor-firstpass";
    static constexpr const char* kGameFirstPassModule = "citydrive-game-firstpass";

    static std::optional<AssemblyType> GetAssemblyType(std::string_view moduleName);
    static std::vector<EventTypeInfo> GetTypes(std::type_index interfaceType);
    static void AddTypesFromAssembly(const std::vector<EventTypeInfo>& types, std::type_index interfaceType,
                                     std::vector<EventTypeInfo>& results);
    static const std::vector<Module>& LoadedModules();
};

class EventBusUtil {
public:
    static const std::vector<EventTypeInfo>& EventTypes() { return eventTypes_; }
    static const std::vector<EventBusTypeInfo>& EventBusTypes() { return eventBusTypes_; }
    // Runs once per process (later calls do nothing); logs one "Initialized EventBus<Name>" per type.
    static void Initialize();
    static std::vector<EventBusTypeInfo> InitializeAllBuses();
    static void ClearAllBuses();

private:
    static inline std::vector<EventTypeInfo> eventTypes_;
    static inline std::vector<EventBusTypeInfo> eventBusTypes_;
    static inline bool initialized_ = false;
};

}  // namespace Tovrin::Events
