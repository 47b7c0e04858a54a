#pragma once
// Addressable assets: object templates fetched by label at run time, loaded asynchronously with the
// completion delivered on the main thread, and handed back on release. Instances already made from
// a template survive its release.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Template.h"

namespace engine {

class Addressables {
public:
    // The catalogue: which template a label names and how many frames its load takes.
    static void Register(std::string label, Template t, int loadFrames = 2);
    static void Unregister(std::string_view label);
    static bool Exists(std::string_view label);

    // Completion runs on the main thread, in the routine phase of a later frame (time scale does not
    // delay it); ok is false and the template empty when the label is unknown.
    using Completion = std::function<void(bool ok, const Template& t)>;
    static void LoadAssetAsync(const std::string& label, Completion done);
    // Hands one successful load back.
    static void Release(const Template& t);
    // Loads handed out and not yet released, for a label.
    static int OutstandingLoads(std::string_view label);
    static void ClearForTests();
};

}  // namespace engine
