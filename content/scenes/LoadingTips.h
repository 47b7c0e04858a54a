#pragma once
// The tips the splash screen rotates through. Each one describes what the game does today; a tip
// for a feature comes with the feature.
#include <string>
#include <vector>

namespace content {

std::vector<std::string> LoadingTips();

}  // namespace content
