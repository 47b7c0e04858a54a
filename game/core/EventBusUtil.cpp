/*
 * Builds the list of event types at start-up and pairs each one with a function that clears its
 * bus. Initialize has GetTypes filter the module list by marker interface, then InitializeAllBuses
 * looks up a clear function for each type found. Both results stay in static members of
 * EventBusUtil, so ClearAllBuses has nothing to call until Initialize has run. An event type needs
 * an entry in both lists below: the first makes it known, the second makes it clearable.
 */
#include "game/core/EventBusUtil.h"

#include <map>

#include "engine/core/Log.h"
#include "game/core/Events.h"

namespace Tovrin::Events {
namespace {

// The marker is recorded as IEvent for whatever T is given, not worked out from T's bases, so only
// types that derive from IEvent belong in the list below.
template <class T>
EventTypeInfo Info() {
    return {std::type_index(typeid(T)), engine::ShortTypeName<T>(), std::type_index(typeid(IEvent))};
}

// Gives each bus a plain function whose address fits the void (*)() slot shared by the map and
// EventBusTypeInfo.
template <class T>
void ClearBus() {
    EventBus<T>::Clear();
}

// Every event type of the game module, in declaration order.
std::vector<EventTypeInfo> GameModuleTypes() {
    using namespace Driveable::Core;
    using namespace Tovrin::Advertisement;
    return {Info<OnControllerChanged>(), Info<OnTPSActive>(),       Info<OnProvideIK>(),
            Info<OnDriveableCameraSwitch>(), Info<OnTrafficToDriveable>(), Info<OnActivePlayer>(),
            Info<OnBoostState>(),        Info<OnTPSSelected>(),     Info<OnDriverSORemove>(),
            Info<OnSettingSave>(),       Info<OnCoinsCharged>(),    Info<OnModeSelected>(),
            Info<OnModeSkipLevelSelected>(), Info<OnSwitchPanel>(),  Info<OnEnterLeftSidedAd>(),
            Info<OnExitLeftSidedAd>()};
}

// The bus of each event type, so start-up can touch and clear them by type.
const std::map<std::type_index, void (*)()>& BusClearers() {
    using namespace Driveable::Core;
    using namespace Tovrin::Advertisement;
    // A type that is in GameModuleTypes but not here still gets a bus record, with a null clear
    // function that ClearAllBuses passes over.
    static const std::map<std::type_index, void (*)()> m = {
        {typeid(OnControllerChanged), &ClearBus<OnControllerChanged>},
        {typeid(OnTPSActive), &ClearBus<OnTPSActive>},
        {typeid(OnProvideIK), &ClearBus<OnProvideIK>},
        {typeid(OnDriveableCameraSwitch), &ClearBus<OnDriveableCameraSwitch>},
        {typeid(OnTrafficToDriveable), &ClearBus<OnTrafficToDriveable>},
        {typeid(OnActivePlayer), &ClearBus<OnActivePlayer>},
        {typeid(OnBoostState), &ClearBus<OnBoostState>},
        {typeid(OnTPSSelected), &ClearBus<OnTPSSelected>},
        {typeid(OnDriverSORemove), &ClearBus<OnDriverSORemove>},
        {typeid(OnSettingSave), &ClearBus<OnSettingSave>},
        {typeid(OnCoinsCharged), &ClearBus<OnCoinsCharged>},
        {typeid(OnModeSelected), &ClearBus<OnModeSelected>},
        {typeid(OnModeSkipLevelSelected), &ClearBus<OnModeSkipLevelSelected>},
        {typeid(OnSwitchPanel), &ClearBus<OnSwitchPanel>},
        {typeid(OnEnterLeftSidedAd), &ClearBus<OnEnterLeftSidedAd>},
        {typeid(OnExitLeftSidedAd), &ClearBus<OnExitLeftSidedAd>},
    };
    return m;
}
}  // namespace

const std::vector<PredefinedAssemblyUtil::Module>& PredefinedAssemblyUtil::LoadedModules() {
    // The game's first-pass module holds no event types; it is listed so the scan order is visible.
    static const std::vector<Module> modules = {{kGameModule, GameModuleTypes()}, {kGameFirstPassModule, {}}};
    return modules;
}

// The match is exact, and a name outside the four gives nullopt, which makes GetTypes drop that
// module.
std::optional<PredefinedAssemblyUtil::AssemblyType> PredefinedAssemblyUtil::GetAssemblyType(std::string_view name) {
    if (name == kGameModule) return AssemblyType::AssemblyGame;
    if (name == kEditorModule) return AssemblyType::AssemblyEditor;
    if (name == kEditorFirstPassModule) return AssemblyType::AssemblyEditorFirstPass;
    if (name == kGameFirstPassModule) return AssemblyType::AssemblyGameFirstPass;
    return std::nullopt;
}

// Appends to results without emptying it, so successive modules add up. The interface itself is
// left out even when it is listed.
void PredefinedAssemblyUtil::AddTypesFromAssembly(const std::vector<EventTypeInfo>& types,
                                                  std::type_index interfaceType, std::vector<EventTypeInfo>& results) {
    for (const auto& t : types)
        if (t.type != interfaceType && t.implements == interfaceType) results.push_back(t);
}

std::vector<EventTypeInfo> PredefinedAssemblyUtil::GetTypes(std::type_index interfaceType) {
    // Holds pointers into the static module list, which outlives this call. A second module of the
    // same kind would replace the first.
    std::map<AssemblyType, const std::vector<EventTypeInfo>*> byKind;
    for (const auto& m : LoadedModules())
        if (auto kind = GetAssemblyType(m.name)) byKind[*kind] = &m.types;
    std::vector<EventTypeInfo> results;
    // This order, not that of LoadedModules, decides the order of the result. Editor kinds may
    // enter the map but are not looked up. Today the game module gives sixteen types and the
    // first-pass module none.
    for (AssemblyType kind : {AssemblyType::AssemblyGame, AssemblyType::AssemblyGameFirstPass})
        if (auto it = byKind.find(kind); it != byKind.end()) AddTypesFromAssembly(*it->second, interfaceType, results);
    return results;
}

void EventBusUtil::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    // Must come before InitializeAllBuses, which reads eventTypes_.
    eventTypes_ = PredefinedAssemblyUtil::GetTypes(std::type_index(typeid(IEvent)));
    eventBusTypes_ = InitializeAllBuses();
}

std::vector<EventBusTypeInfo> EventBusUtil::InitializeAllBuses() {
    std::vector<EventBusTypeInfo> buses;
    const auto& clearers = BusClearers();
    for (const auto& t : eventTypes_) {
        auto it = clearers.find(t.type);
        buses.push_back({"EventBus<" + t.name + ">", it != clearers.end() ? it->second : nullptr});
        engine::Log::Info("Initialized EventBus<" + t.name + ">");
    }
    return buses;
}

void EventBusUtil::ClearAllBuses() {
    engine::Log::Info("Clearing all buses...");
    for (const auto& b : eventBusTypes_)
        if (b.clear) b.clear();
}

}  // namespace Tovrin::Events
