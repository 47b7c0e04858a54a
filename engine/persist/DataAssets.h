#pragma once
// Data assets: typed configuration records loaded by built-in path from JSON under the content folder.
//
// Path "ScriptableObjects/Setup/Setup" is the file <ContentDir()>/ScriptableObjects/Setup/Setup.json:
//     {"type": "SetupSO", "name": "Setup", "fields": { "totalCoinsPref": "Coins", ... }}
// "name" is optional (the file stem otherwise), "fields" is optional (every field keeps its default);
// comments are allowed in the file, designers annotate their numbers.
//
// Every load of one path returns the same instance for the whole process and it is never unloaded:
// the game keeps in-memory changes (the menu's selection indices) across scenes that way. A load that
// fails returns nullptr and logs one warning naming the path; later loads of that path stay quiet.
// Paths come from code and data, so they are checked to be plain content paths (see IsContentPath)
// and can never name a file outside the content folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

template <class T>
class AssetRef;

class DataAsset {
public:
    DataAsset() = default;
    // A copy is another asset with a life of its own: handles to the original never follow it.
    DataAsset(const DataAsset& other) : name(other.name) {}
    DataAsset& operator=(const DataAsset& other) {
        name = other.name;
        return *this;
    }
    virtual ~DataAsset() = default;
    std::string name;  // the file stem unless the file gives "name"

private:
    template <class T>
    friend class AssetRef;
    // Handles watch this token, so they read empty the moment the asset is destroyed.
    std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

// What components hold instead of a plain pointer to a data asset: it reads as nullptr once the
// asset is gone, so a listener torn down after its asset never touches freed memory.
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    // Not explicit: content wires fields as `listener->_event = LoadDataAsset<GameEventSO>(...)`.
    AssetRef(T* asset) : asset_(asset), alive_(asset ? WeakToken(asset) : std::weak_ptr<const char>()) {}

    T* get() const { return alive_.expired() ? nullptr : asset_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    static std::weak_ptr<const char> WeakToken(const DataAsset* asset) { return asset->alive_; }
    T* asset_ = nullptr;
    std::weak_ptr<const char> alive_;
};

// Where content lives; defaults to the CITYDRIVE_CONTENT_DIR the build was configured with. Set it
// before the first load: instances already loaded stay what they are.
void SetContentDir(std::filesystem::path dir);
const std::filesystem::path& ContentDir();

// A relative path of components made of [A-Za-z0-9_. -], separated by single '/', none of them
// empty, "." or "..". One spelling per file, so the same file always maps to the same instance.
bool IsContentPath(std::string_view path);

namespace detail {
// Builds a record from the "fields" object; nullptr when the reader refused them.
using DataAssetFactory = std::function<std::unique_ptr<DataAsset>(const nlohmann::json& fields)>;
void RegisterDataAssetFactory(std::type_index type, std::string typeName, DataAssetFactory factory);
DataAsset* LoadUntypedDataAsset(std::string_view path);  // the instance of whatever type the file holds
void ReportWrongDataAssetType(std::string_view path, const DataAsset& asset, std::type_index requested);
std::vector<std::string> DataAssetPathsIn(std::string_view folder);
}  // namespace detail

// A reader fills the record from the "fields" object and returns false on a field it cannot accept
// (ReadField below reports which). A reader that throws a JSON error counts as refusing.
template <class T>
void RegisterDataAssetType(std::string typeName, std::function<bool(const nlohmann::json& fields, T& out)> reader) {
    static_assert(std::is_base_of_v<DataAsset, T>, "data asset records derive from engine::DataAsset");
    detail::RegisterDataAssetFactory(
        typeid(T), std::move(typeName),
        [reader = std::move(reader)](const nlohmann::json& fields) -> std::unique_ptr<DataAsset> {
            auto record = std::make_unique<T>();
            if (!reader(fields, *record)) return nullptr;
            return record;
        });
}

// nullptr when the path is not a content path, the file is missing or not valid JSON, holds another
// type, or its reader refuses it.
template <class T>
T* LoadDataAsset(std::string_view path) {
    DataAsset* asset = detail::LoadUntypedDataAsset(path);
    if (!asset) return nullptr;
    T* typed = dynamic_cast<T*>(asset);
    if (!typed) detail::ReportWrongDataAssetType(path, *asset, typeid(T));
    return typed;
}

// Every asset of type T directly in a content folder, ordered by file name. Files of other types are
// skipped without a word (a folder may mix them); broken files warn as single loads do.
template <class T>
std::vector<T*> LoadAllDataAssets(std::string_view folder) {
    std::vector<T*> out;
    for (const std::string& path : detail::DataAssetPathsIn(folder))
        if (T* typed = dynamic_cast<T*>(detail::LoadUntypedDataAsset(path))) out.push_back(typed);
    return out;
}

// Drops every loaded instance and every remembered failure; registered types stay. Tests only: the
// game relies on instances living for the whole process.
void ClearDataAssetCacheForTests();

// Field helpers for readers, one line per field:
//     return ReadField(f, "totalLevels", out.totalLevels) && ReadField(f, "prefName", out.prefName);
// A missing field keeps out's default and returns true; a field of the wrong type leaves out alone and
// returns false, and the load then fails with a warning naming the path and the field.
// Ints must be whole JSON numbers in int range, floats any JSON number (within float range), bools
// true/false (not 0/1).
bool ReadField(const nlohmann::json& fields, const char* name, int& out);
bool ReadField(const nlohmann::json& fields, const char* name, float& out);
bool ReadField(const nlohmann::json& fields, const char* name, bool& out);
bool ReadField(const nlohmann::json& fields, const char* name, std::string& out);
bool ReadField(const nlohmann::json& fields, const char* name, std::vector<int>& out);
bool ReadField(const nlohmann::json& fields, const char* name, std::vector<float>& out);
bool ReadField(const nlohmann::json& fields, const char* name, std::vector<std::string>& out);

}  // namespace engine
