/*
 * Turns a captured UI frame into Dear ImGui background draw commands and renders them through the
 * OpenGL 3 backend. Init must succeed first: it sets ready_, without which Draw and Shutdown
 * return at once. Draw goes through the items in order, so later ones cover earlier ones, and
 * passes each to DrawImage or DrawText with the scale from captured pixels to drawable pixels.
 * Captured coordinates grow upwards and ImGui's downwards, so each conversion subtracts y from the
 * height. lines_ and fill_ are scratch buffers, refilled for each item that uses them.
 */
#include "app/window/UiPainter.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"

namespace app::window {
using engine::Vector2;

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

ImU32 ToImColor(engine::Color c) {
    // Clamping comes first, so a colour outside 0 to 1 can't spill into a neighbouring channel;
    // 0.5 becomes 128.
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

ImFont* LoadFont(const char* file, float pixels) {
    const std::string path = std::string(kFontDir) + file;
    std::error_code ec;
    // ImGui may assert on a font file it can't open, so a missing one is caught here, and null
    // tells Init to fall back. The error_code form keeps exists() from throwing.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), pixels, &config,
                                                    ImGui::GetIO().Fonts->GetGlyphRangesDefault());
}

}  // namespace

UiPainter::UiPainter() = default;

UiPainter::~UiPainter() {
    Shutdown();
}

bool UiPainter::Init(std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's files
    io.LogFilename = nullptr;
    auto load = [](const char* file) {
        return Face{LoadFont(file, kSmallFacePixels), LoadFont(file, kLargeFacePixels)};
    };
    regular_ = load("DejaVuSans.ttf");
    bold_ = load("DejaVuSans-Bold.ttf");
    italic_ = load("DejaVuSans-Oblique.ttf");
    if (!regular_.small) {
        engine::Log::Warning(std::string("No DejaVu fonts in ") + kFontDir + "; labels use the plain built-in font");
        ImFontConfig config;
        config.SizePixels = 26.0f;
        // With no large font, Face::For returns the small one at every size.
        regular_ = {io.Fonts->AddFontDefault(&config), nullptr};
    }
    // Needs regular_ settled above, so bold and italic inherit the built-in font too.
    if (!bold_.small) bold_ = regular_;
    if (!italic_.small) italic_ = regular_;
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the UI renderer could not start";
        // ready_ is still false here, so Shutdown would not free this context.
        ImGui::DestroyContext();
        return false;
    }
    ready_ = true;
    return true;
}

void UiPainter::Shutdown() {
    if (!ready_) return;
    // The backend goes first because its state hangs off the ImGui context, and it needs the
    // OpenGL context still current to delete its objects.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
}

void UiPainter::DrawImage(ImDrawList& dl, const UiItem& item, float sx, float sy, float height) {
    if (item.color.a <= 0.0f) return;
    // Points of the image's unit square onto the screen through its (possibly rotated) corners.
    const Vector2 bl = item.corners[0], tl = item.corners[1], br = item.corners[3];
    Vector2 uMin(0, 0), uMax(1, 1);
    if (item.preserveAspect && item.spriteSize.x > 0)
        PreserveAspect({(br - bl).Magnitude(), (tl - bl).Magnitude()}, item.spriteSize, uMin, uMax);
    auto map = [&](Vector2 uv) {
        const float u = uMin.x + (uMax.x - uMin.x) * uv.x, v = uMin.y + (uMax.y - uMin.y) * uv.y;
        const Vector2 p = bl + (br - bl) * u + (tl - bl) * v;
        return ImVec2(p.x * sx, height - p.y * sy);
    };
    const ImU32 col = ToImColor(item.color);
    // The font atlas has a white pixel, so flat shapes and text can share one texture.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    if (item.imageType == engine::ui::ImageType::Filled) {
        FillPolygon(item.fillMethod, item.fillOrigin, item.fillClockwise, item.fillAmount, fill_);
        if (fill_.size() < 3) return;
        // A fan around the first point; written straight into the buffers, since a radial fill
        // is not convex past half way.
        const int n = static_cast<int>(fill_.size());
        // Must match exactly what is written below: n points make n - 2 triangles, so a full
        // radial 360 fill with 6 points takes 12 indices.
        dl.PrimReserve((n - 2) * 3, n);
        // Read after PrimReserve, which may restart the vertex numbering, and before PrimWriteVtx,
        // which advances it.
        const ImDrawIdx base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
        for (const Vector2& p : fill_) dl.PrimWriteVtx(map(p), white, col);
        for (int i = 1; i + 1 < n; ++i) {
            dl.PrimWriteIdx(base);
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        return;
    }
    dl.AddQuadFilled(map({0, 0}), map({0, 1}), map({1, 1}), map({1, 0}), col);
}

void UiPainter::DrawText(ImDrawList& dl, const UiFrame& frame, const UiItem& item, float sx, float sy, float height,
                         double seconds) {
    const std::string_view text(frame.text.data() + item.textBegin, item.textLength);
    if (item.color.a <= 0.0f || item.fontPixels <= 0.5f) return;
    // An empty field with a caret still goes on, since the caret is placed from the line's origin.
    if (text.empty() && !item.caret) return;
    const float size = item.fontPixels * sy;
    const bool bold =
        item.fontStyle == engine::ui::FontStyle::Bold || item.fontStyle == engine::ui::FontStyle::BoldAndItalic;
    const Face& face = bold ? bold_ : item.fontStyle == engine::ui::FontStyle::Italic ? italic_ : regular_;
    ImFont* font = face.For(size);
    const float lineHeight = size * 1.15f;
    const engine::Rect r = item.screenRect;
    const Vector2 topLeft(r.x * sx, height - (r.y + r.height) * sy);
    const Vector2 box(r.width * sx, r.height * sy);
    auto measure = [&](std::string_view s) {
        return font->CalcTextSizeA(size, 1e9f, 0.0f, s.data(), s.data() + s.size()).x;
    };
    // The half pixel of slack keeps text that just fits from wrapping through rounding.
    WrapText(text, box.x + 0.5f, measure, lines_);
    if (lines_.empty()) lines_.push_back({0, 0, 0});
    const ImU32 col = ToImColor(item.color);
    const int count = static_cast<int>(lines_.size());
    Vector2 end;
    for (int i = 0; i < count; ++i) {
        const TextLine& line = lines_[static_cast<size_t>(i)];
        const Vector2 o = LineOrigin(topLeft, box, item.alignment, line.width, i, count, lineHeight);
        const char* b = text.data() + line.begin;
        // Whole pixels keep the glyphs sharp. The extra line height is split above and below: size
        // 20 gives lines of 23 and an offset of 1.5.
        dl.AddText(font, size, ImVec2(std::round(o.x), std::round(o.y + (lineHeight - size) * 0.5f)), col, b,
                   b + line.length);
        // After the loop this holds the right end of the last line, where the caret goes.
        end = {o.x + line.width, o.y};
    }
    // Shown for the first 0.55 of each second.
    if (item.caret && std::fmod(seconds, 1.0) < 0.55) {
        const float x = std::round(end.x + size * 0.05f);
        dl.AddRectFilled(ImVec2(x, end.y + lineHeight * 0.1f),
                         ImVec2(x + std::max(1.0f, size * 0.07f), end.y + lineHeight * 0.9f), col);
    }
}

void UiPainter::Draw(const UiFrame& frame, int width, int height, double seconds, const OverlayStats* overlay) {
    if (!ready_) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    // The captured frame's pixels onto the drawable (they differ for one frame after a resize).
    const float sx = frame.screenWidth > 0 ? static_cast<float>(width) / static_cast<float>(frame.screenWidth) : 1.0f;
    const float sy =
        frame.screenHeight > 0 ? static_cast<float>(height) / static_cast<float>(frame.screenHeight) : 1.0f;
    const float h = static_cast<float>(height);
    for (const UiItem& item : frame.items) {
        if (item.clipped) {
            // Skipped before the push, so pushes and pops stay paired.
            if (item.clip.width <= 0 || item.clip.height <= 0) continue;
            // The clip's upper edge becomes ImGui's minimum y: at height 720 and scale 1, y 100
            // with height 50 gives 570 to 620.
            dl.PushClipRect(ImVec2(item.clip.x * sx, h - (item.clip.y + item.clip.height) * sy),
                            ImVec2((item.clip.x + item.clip.width) * sx, h - item.clip.y * sy), true);
        }
        if (item.kind == engine::ui::DrawKind::Image)
            DrawImage(dl, item, sx, sy, h);
        else
            DrawText(dl, frame, item, sx, sy, h, seconds);
        if (item.clipped) dl.PopClipRect();
    }
    if (overlay) {
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("Frame", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
        // ImGui's default is the first font loaded, so the 32-pixel regular face shows at 16.
        ImGui::SetWindowFontScale(0.5f);
        ImGui::Text("%.1f fps  %.2f ms (worst %.2f)", overlay->fps, overlay->frameMs, overlay->worstMs);
        ImGui::Text("game frame %lld", static_cast<long long>(overlay->gameFrame));
        ImGui::Text("cameras %d  meshes %d  draw calls %d", overlay->cameras, overlay->meshItems, overlay->drawCalls);
        if (!overlay->parts.empty()) ImGui::Text("%-12s %8s %8s", "part (ms)", "median", "p99");
        for (const auto& p : overlay->parts) ImGui::Text("%-12s %8.3f %8.3f", p.name, p.medianMs, p.p99Ms);
        if (overlay->allocationsLastFrame >= 0)
            ImGui::Text("allocations/frame %.0f (median %.0f)", overlay->allocationsLastFrame, overlay->allocationsMedian);
        ImGui::End();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace app::window
