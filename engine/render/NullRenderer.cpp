/*
 * Takes a frame without drawing anything: it adds to running totals, then replaces the figures
 * kept about the last frame, sorting the drawn renderer ids so their order does not depend on item
 * order.
 */
#include <algorithm>

#include "engine/render/IRenderer.h"

namespace engine {

void NullRenderer::Submit(const RenderFrame& frame) {
    ++frames_;
    items_ += static_cast<int64_t>(frame.visible.size());
    lastCameras_ = static_cast<int>(frame.cameras.size());
    lastCounts_[0] = lastCounts_[1] = lastCounts_[2] = 0;
    lastBillboards_ = static_cast<int>(frame.billboards.size());
    lastLights_ = static_cast<int>(frame.lights.size());
    lastDrawn_.clear();
    for (const DrawItem& item : frame.items) {
        ++lastCounts_[static_cast<int>(item.kind)];
        lastDrawn_.push_back(item.rendererId);
    }
    std::sort(lastDrawn_.begin(), lastDrawn_.end());
}

}  // namespace engine
