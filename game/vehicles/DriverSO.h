#pragma once
// The NPC driver models a vehicle type can seat, each with its voice clips. Models and clips are
// named (object templates and sound-bank clips) and looked up when a driver is seated.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"

namespace engine {
class AudioClip;
}

class DriverSO : public engine::DataAsset {
public:
    struct DriverRecord {
        std::string driverTemplate;           // object template name of the NPC model
        std::vector<std::string> audioclips;  // clip names of its voice
        engine::Template Template() const;
        std::vector<std::shared_ptr<engine::AudioClip>> Clips() const;
    };
    std::vector<DriverRecord> drivers;
};

// Makes DriverSO loadable from data; safe to call more than once.
void RegisterDriverSOType();
