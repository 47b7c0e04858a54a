/*
 * Drives the look of the menu scene: lighting presets, switchable weather and textures, a combined
 * mesh, billboards, path walkers, delayed animations, cell grids and the camera's draw distance.
 * The components are largely independent and work from engine lifecycle calls or when called from
 * outside. Weather and texture switching share one scheme: the slot number is kept in the
 * preference store under prefsName, so the next switch picks up from the stored slot. Many
 * optional references are null-checked and skipped.
 */
#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameDataAssets.h"
#include "game/menu/ActivateRandomSceneObject.h"
#include "game/menu/Billboard.h"
#include "game/menu/CameraFar.h"
#include "game/menu/GridGenerator.h"
#include "game/menu/LayerCullDistances.h"
#include "game/menu/LightSettingSO.h"
#include "game/menu/MovePathUpdateManager.h"
#include "game/menu/PlayAnimationFromController.h"
#include "game/menu/RandomTexture.h"
#include "game/menu/RandomTextureSwaper.h"
#include "game/menu/RuntimeMeshCombine.h"
#include "game/menu/TextureVariation.h"
#include "game/menu/UM_EditorPath.h"
#include "game/menu/UM_MovePathScript.h"
#include "game/menu/Weather.h"

using engine::Vector3;

// ---- lighting presets ----

void LightSettingSO::SceneLightSetup(const LightSettings& s) {
    engine::RenderSettings& r = engine::RenderSettings::current();
    r.ambientSkyColor = s.skyColor;
    r.ambientLight = s.skyColor;
    if (s.gradientColor) {
        r.ambientMode = engine::AmbientMode::Trilight;
        r.ambientEquatorColor = s.equatorColor;
        r.ambientGroundColor = s.groundColor;
    }
    r.ambientIntensity = s.colorIntensity;
    r.skybox = s.skyBox;
    r.fog = s.fog;
    // With fog off, the colour, density and distances of the previous preset stay in the render
    // settings unused.
    if (s.fog) {
        r.fogColor = s.fogColor;
        r.fogDensity = s.fogDensity;
        r.fogMode = s.fogMode;
        r.fogStartDistance = s.fogStartEnd.x;
        r.fogEndDistance = s.fogStartEnd.y;
    }
    if (s.changeColor && s.directionalLight) s.directionalLight->color = s.directionalLightColor;
    if (s.reflectionProbeObj) s.reflectionProbeObj->SetActive(true);
}

// ---- Weather ----

namespace Tovrin {

void Weather::OnStart() {
    // Each listener captures its own i by value, so a click passes the button's slot number. An
    // empty slot is skipped but still counts: with slot 1 empty, the third button still sends 2.
    for (size_t i = 0; i < switchButtons.size(); ++i)
        if (switchButtons[i])
            switchButtons[i]->onClick.AddListener([this, i] { OnWeatherSwitch(static_cast<int>(i)); });
    OnStartEvent.Invoke();
}

// An i outside the list matches no k and so hides all the objects.
void Weather::ShowOnly(int i) {
    for (int k = 0; k < Count(); ++k)
        if (switchObjects[k]) switchObjects[k]->gameObject()->SetActive(k == i);
}

// The preset list may be shorter than the object list; an index without a preset leaves the
// lighting as it is.
void Weather::Apply(int i) {
    if (lightSetting && i >= 0 && i < static_cast<int>(lightSetting->lightSettings.size()))
        LightSettingSO::SceneLightSetup(lightSetting->lightSettings[i]);
}

// Listeners are told last, so by then the objects, buttons, lighting and stored index already
// agree on i.
void Weather::OnWeatherSwitch(int i) {
    if (i < 0 || i >= Count()) return;
    ShowOnly(i);
    // The button of the weather now shown is locked and the others are released, so the current
    // choice can't be clicked again.
    for (size_t k = 0; k < switchButtons.size(); ++k)
        if (switchButtons[k]) switchButtons[k]->SetInteractable(static_cast<int>(k) != i);
    Apply(i);
    engine::Prefs::SetInt(prefsName, i);
    OnWeatherChangedAction.Invoke(i);
    OnWeatherChangedEvent.Invoke();
}

// Shows the stored slot and then stores its successor for the next call. With three objects and 2
// stored, slot 2 is shown and 0 is stored.
void Weather::SequenceWeatherSwitch() {
    if (Count() == 0) return;
    // The stored number may come from a longer list: 7 with three objects becomes 2. The empty
    // check above must come first, since clamp needs an upper bound not below the lower one.
    const int s = std::clamp(engine::Prefs::GetInt(prefsName, switchIndex), 0, Count() - 1);
    ShowOnly(s);
    Apply(s);
    index = s + 1 >= Count() ? 0 : s + 1;
    engine::Prefs::SetInt(prefsName, index);
    OnWeatherChangedAction.Invoke(index);
    OnWeatherChangedEvent.Invoke();
}

void Weather::RandomWeatherSwitch() {
    if (Count() == 0) return;
    const int r = engine::Random::Range(0, Count());
    ShowOnly(r);
    // Stores the drawn slot itself, not its successor, so a SequenceWeatherSwitch that follows
    // starts by showing the same one.
    engine::Prefs::SetInt(prefsName, r);
    OnWeatherChangedAction.Invoke(r);
    OnWeatherChangedEvent.Invoke();
}

// ---- texture variation ----

void RandomTexture::OnTextureSwitch() {
    const int s = engine::Prefs::GetInt(prefsName, switchIndex);
    if (s >= 0 && s < static_cast<int>(textures.size()) && textures[s]) {
        const TextureSO& t = *textures[s];
        // There are two ways to dress the object: an assigned material is edited property by
        // property, otherwise the renderer's shared material is replaced whole by the one from the
        // texture set.
        if (m_Material) {
            m_Material->SetColor(t.textureColor);
            m_Material->SetMainTexture(t.mainTexture);
            m_Material->EnableKeyword("_NORMALMAP");
            m_Material->SetTexture("_BumpMap", t.normalmapTexture);
            m_Material->SetMainTextureScale(t.mainTextureTiling);
            m_Material->SetTextureScale("_BumpMap", t.normalmapTiling);
        } else if (auto* r = GetComponent<engine::MeshRenderer>()) {
            r->SetSharedMaterial(t.material);
        } else {
            engine::Log::Error("Mesh Renderer Not Assigned!");
        }
    }
    // The index moves on even if nothing was applied, so an empty slot can't stall the cycle. With
    // four textures 1 gives 2 and 3 gives 0; an empty list gives 0 for a stored 0.
    index = s >= static_cast<int>(textures.size()) - 1 ? 0 : s + 1;
    engine::Prefs::SetInt(prefsName, index);
}

void RandomTextureSwaper::OnStart() {
    // An empty list must return here, because the draw below would have no valid index to give.
    if (!material || textures.empty()) return;
    const Texture& t = textures[engine::Random::Range(0, static_cast<int>(textures.size()))];
    material->SetMainTexture(t.mainTexture);
    material->SetColor(t.mainTextureColor);
    material->SetMainTextureScale(t.tiling);
    // The normal map takes the same tiling as the main texture, so that relief and colour stay
    // lined up.
    if (t.normalTexture) {
        material->EnableKeyword("_NORMALMAP");
        material->SetTexture("_BumpMap", t.normalTexture);
        material->SetTextureScale("_BumpMap", t.tiling);
    }
    if (t.cubemap) {
        material->SetTexture("_Cube", t.cubemap);
        material->SetColor("_ReflectColor", t.cubemapColor);
    }
}

// ---- mesh combine ----

void RuntimeMeshCombine::Combine() {
    std::vector<engine::CombineInstance> parts;
    // parts holds raw mesh pointers; these shared pointers keep the meshes alive until
    // CombineMeshes has read them.
    std::vector<std::shared_ptr<engine::Mesh>> keep;
    engine::Transform* self = transform();
    // Child matrices lead to world space, and this one leads back into this object's space.
    // Without rotation or scale, a parent at x = 10 and a child at x = 12 put the child's vertices
    // at offset 2.
    const engine::Matrix4x4 toLocal = self->worldToLocalMatrix();
    for (int i = 0; i < self->childCount(); ++i) {
        engine::Transform* child = self->GetChild(i);
        auto* filter = child->gameObject()->GetComponent<engine::MeshFilter>();
        // Children without a mesh stay active and are left out. Only direct children are visited,
        // so deeper meshes are not merged.
        if (!filter || !filter->sharedMesh) continue;
        keep.push_back(filter->sharedMesh);
        parts.push_back({filter->sharedMesh.get(), toLocal * child->localToWorldMatrix()});
        // The combined mesh takes over the drawing, so the source is hidden to avoid showing it
        // twice.
        child->gameObject()->SetActive(false);
    }
    if (auto* own = GetComponent<engine::MeshFilter>()) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->CombineMeshes(parts);
        own->SetMesh(mesh);
    }
    gameObject()->SetActive(true);
}

// ---- Billboard ----

void Billboard::OnCreate() {
    // Kept as the source for locked axes, so it must be read before OnLateUpdate first turns the
    // object.
    originalRotation = transform()->eulerAngles();
}

void Billboard::OnLateUpdate() {
    if (!mainCamera) return;
    // CameraForward copies the view direction, so such billboards stay parallel to each other; the
    // other mode aims each one at the camera's position.
    if (billboardType == BillboardType::CameraForward)
        transform()->SetRotation(engine::Quaternion::LookRotation(mainCamera->forward(), Vector3::up));
    else
        transform()->LookAt(mainCamera->position(), Vector3::up);
    // The full turn is done first, then locked axes get their starting angles back. With lockX and
    // lockZ set, only the heading follows the camera and the object keeps its tilt.
    Vector3 e = transform()->eulerAngles();
    if (lockX) e.x = originalRotation.x;
    if (lockY) e.y = originalRotation.y;
    if (lockZ) e.z = originalRotation.z;
    transform()->SetEulerAngles(e);
}

}  // namespace Tovrin

// ---- path following ----

void UM_EditorPath::CollectChildren() {
    // Cleared first so that collecting again doesn't list points twice. The order of the children
    // is the order of the path.
    path_objs.clear();
    for (int i = 0; i < transform()->childCount(); ++i) path_objs.push_back(transform()->GetChild(i));
}

void UM_MovePathScript::OnEnable() {
    // The token identifies this subscription, so OnDisable can remove it without touching those of
    // other walkers.
    token_ = MovePathUpdateManager::OnUpdate.AddListener([this] { UpdateMe(); });
}
void UM_MovePathScript::OnDisable() {
    MovePathUpdateManager::OnUpdate.RemoveListener(token_);
}

void UM_MovePathScript::UpdateMe() {
    if (!PathFollow || PathFollow->path_objs.empty()) return;
    auto& points = PathFollow->path_objs;
    // Covers a path that was shortened or swapped, and also a walker enabled again after
    // finishing, whose index still equals the point count.
    if (currentWayPointID < 0 || currentWayPointID >= static_cast<int>(points.size())) currentWayPointID = 0;
    if (!points[currentWayPointID]) return;
    const Vector3 target = points[currentWayPointID]->position();
    const Vector3 before = transform()->position();
    const float dt = engine::Time::deltaTime();
    // The step is capped at the target, so the walker can't overshoot: speed 2 and a 0.02 s frame
    // move it at most 0.04 units.
    transform()->SetPosition(Vector3::MoveTowards(before, target, dt * speed));
    const Vector3 dir = target - before;
    // A walker standing on its target has no direction to look along. The limit is on the squared
    // length, so it means about 0.00001 units.
    if (dir.SqrMagnitude() > 1e-10f)
        transform()->SetRotation(engine::Quaternion::Slerp(transform()->rotation(),
                                                           engine::Quaternion::LookRotation(dir), dt * rotationSpeed));
    // Measured from the position before this frame's step, so an arrival may be noticed one frame
    // late.
    if (Vector3::Distance(before, target) <= reachDisance) {
        ++currentWayPointID;
        if (currentWayPointID >= static_cast<int>(points.size())) {
            if (disableOnEnd)
                SetEnabled(false);
            else
                currentWayPointID = 0;
        }
    }
}

// ---- PlayAnimationFromController ----

void PlayAnimationFromController::PlayAnimation(const std::string& _animName) {
    if (_animator) _animator->Play(_animName);
}

void PlayAnimationFromController::PlayAnimationWithDelay(const std::string& _animName, float time) {
    if (_animator) StartRoutine(PlayLater(_animName, time));
}

void PlayAnimationFromController::PlayAnimationAfterPreviousAnimation(const std::string& _animName) {
    // Waits the full length of the state on layer 0, counted from this call, however far that
    // state has already played.
    if (_animator) StartRoutine(PlayLater(_animName, _animator->GetCurrentAnimatorStateInfo(0).length));
}

// The name is taken by value because the routine outlives the call, and the caller's string may be
// gone by then. The animator is checked again after the wait.
engine::Routine PlayAnimationFromController::PlayLater(std::string name, float time) {
    auto wait = engine::Seconds(time);
    co_await wait;
    if (_animator) _animator->Play(name);
}

// ---- grids ----

namespace Tovrin::GridGenerator {

// Cells fill along x first, counted from 1, so cell 0 already sits one step out. With width 3 and
// spacing 0.83, i = 4 is column 2, row 2: (1.66, 0, 1.66). The lower bound on width prevents a
// division by zero.
Vector3 GridGenerator::EvaluateGrid(int i) const {
    const int w = std::max(1, width);
    return {width_Space * static_cast<float>(1 + i % w), 0, depth_Space * static_cast<float>(1 + i / w)};
}

void GridGenerator::OnStart() {
    if (!prefab) return;
    const engine::Quaternion rot = engine::Quaternion::identity;
    for (int i = 0; i < width * depth; ++i) {
        Space = EvaluateGrid(i);
        engine::SceneObject* cell = engine::Instantiate(prefab, transform()->position() + Space, rot, transform());
        if (cell) cell->SetName("Cell " + std::to_string(i));
    }
}

void GridGenerator::OnUpdate() {
    // Collects once, on the first frame whose number divides by updateRate; the lower bound of 1
    // avoids a modulo by zero.
    if (gotGrid || engine::Time::frameCount() % std::max(1, updateRate) != 0) return;
    grids.clear();
    // The search goes by tag through the scene, not through this object's children.
    for (auto* o : engine::FindObjectsWithTag("Grid")) grids.push_back(o);
    gotGrid = true;
}

// Removes the old children before building, so cells don't pile up. The loop relies on immediate
// destruction: with a deferred one childCount would not fall and it would never end.
void GridGeneratorEditor::OnStart() {
    while (transform()->childCount() > 0) engine::DestroyImmediate(transform()->GetChild(0)->gameObject());
    // Zero or negative spacing would stack cells or turn the grid round, so nothing is built; the
    // old cells are gone by this point.
    if (!prefab || width_Space < std::numeric_limits<float>::min() || depth_Space < std::numeric_limits<float>::min())
        return;
    const int w = std::max(1, width);
    for (int i = 0; i < width * depth; ++i) {
        const Vector3 at{width_Space * static_cast<float>(1 + i % w), 0, depth_Space * static_cast<float>(1 + i / w)};
        engine::SceneObject* cell =
            engine::Instantiate(prefab, transform()->position() + at, engine::Quaternion::identity, transform());
        if (cell) cell->SetName("Cell " + std::to_string(i));
    }
}

}  // namespace Tovrin::GridGenerator

// ---- view distance ----

void LayerCullDistances::Apply() {
    auto* cam = GetComponent<engine::Camera>();
    if (!cam) return;
    cam->layerCullDistances.fill(defaultCullDistance);
}

void CameraFar::OnEnable() {
    Tovrin::Events::EventBus<OnSettingSave>::Register(&settingSaveEventBinding);
}
void CameraFar::OnDisable() {
    Tovrin::Events::EventBus<OnSettingSave>::Deregister(&settingSaveEventBinding);
}

void CameraFar::Apply() {
    SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (!setup) return;
    // The test below is written as a negation so that a NaN is turned away along with zero and
    // negative values.
    const float far = engine::Prefs::GetFloat(setup->cameraFarPref);
    // Never stored yet (or stored as nothing): the camera keeps the distance it was made with.
    if (!(far > 0)) return;
    // Layer distances and the far plane are set from the same value, so neither cuts objects off
    // before the other.
    if (auto* culling = GetComponent<LayerCullDistances>()) {
        culling->defaultCullDistance = far;
        culling->Apply();
    }
    if (auto* cam = GetComponent<engine::Camera>()) cam->farClipPlane = far;
}

// ---- ActivateRandomSceneObject ----

void ActivateRandomSceneObject::OnStart() {
    if (sceneObjects.empty()) return;
    // Hiding the whole list first leaves at most one object showing; if an empty slot is drawn,
    // none is.
    for (auto& o : sceneObjects)
        if (o) o->SetActive(false);
    auto& chosen = sceneObjects[engine::Random::Range(0, static_cast<int>(sceneObjects.size()))];
    if (chosen) chosen->SetActive(true);
}

// ---- TextureSwaperSO ----

void TextureSwaperSO::SwapTexture(bool isOrginial) {
    for (const MaterialTexture& m : textureSwapData)
        if (m.material) m.material->SetMainTexture(isOrginial ? m.new_Texture : m.org_Texture);
}
