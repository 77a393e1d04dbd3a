#pragma once
// References from component fields to content by catalogue key.
//
//   AssetRef<T>      an asset of kind T (a mesh, material, clip, controller,
//                    timeline...) that a prefab uses; written {"asset": "key"}. When a
//                    prefab is loaded through the content system, the key is resolved
//                    by the decoder registered for T (ContentSystem::registerAssetKind)
//                    and `asset` holds the shared result; copies share it.
//   AssetReference   a prefab in the catalogue that code loads and instantiates on
//                    demand with load handles (ContentSystem::loadAsset); written the
//                    same way, never resolved when its owner is loaded.
//
// Resolution goes through an AssetResolver that prefab loading installs for the
// duration of its reference fix-ups, so engine/content needs no knowledge of the
// render, animation or audio types. Main thread only.

#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Reflection.h"

namespace sb {

template <class T>
struct AssetRef {
    std::string key;                 // empty: no asset
    std::shared_ptr<const T> asset;  // set once resolved
    explicit operator bool() const { return asset != nullptr; }
    const T* operator->() const { return asset.get(); }
};

struct AssetReference {
    std::string key;
    bool empty() const { return key.empty(); }
    auto operator<=>(const AssetReference&) const = default;
};

// Turns keys into decoded assets while a prefab is read.
class AssetResolver {
public:
    virtual ~AssetResolver() = default;
    // The asset of that key decoded as `kind`, or an error naming the key and the fix.
    virtual Result<std::shared_ptr<const void>> resolve(std::type_index kind, const std::string& key) = 0;
};

namespace detail {
// The resolver of the prefab being read on this thread; null outside loading.
AssetResolver*& currentAssetResolver();
Result<std::string> readAssetKey(const Json& j);
}  // namespace detail

// Installs a resolver for the scope (prefab loading).
class AssetResolveScope {
public:
    explicit AssetResolveScope(AssetResolver* resolver) : m_previous(detail::currentAssetResolver()) {
        detail::currentAssetResolver() = resolver;
    }
    ~AssetResolveScope() { detail::currentAssetResolver() = m_previous; }
    AssetResolveScope(const AssetResolveScope&) = delete;
    AssetResolveScope& operator=(const AssetResolveScope&) = delete;

private:
    AssetResolver* m_previous;
};

template <class T>
struct FieldTraits<AssetRef<T>> {
    static Json toJson(const AssetRef<T>& v, const FieldWriter&) {
        if (v.key.empty()) return nullptr;
        return Json{{"asset", v.key}};
    }
    static Result<void> fromJson(const Json& j, AssetRef<T>& v, FieldReader& r) {
        auto key = detail::readAssetKey(j);
        if (!key) return key.error();
        v.key = key.value();
        v.asset.reset();
        if (v.key.empty()) return {};
        AssetRef<T>* slot = &v;
        std::string where = r.where;
        r.fixups.push_back([slot, where]() -> Result<void> {
            AssetResolver* resolver = detail::currentAssetResolver();
            if (!resolver) return {};  // read without content (tools, tests): the key alone
            auto found = resolver->resolve(typeid(T), slot->key);
            if (!found) return Error{where + ": " + found.error().message};
            slot->asset = std::static_pointer_cast<const T>(found.value());
            return {};
        });
        return {};
    }
    static void copy(const AssetRef<T>& src, AssetRef<T>& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldTraits<AssetReference> {
    static Json toJson(const AssetReference& v, const FieldWriter&) {
        if (v.key.empty()) return nullptr;
        return Json{{"asset", v.key}};
    }
    static Result<void> fromJson(const Json& j, AssetReference& v, FieldReader&) {
        auto key = detail::readAssetKey(j);
        if (!key) return key.error();
        v.key = key.value();
        return {};
    }
    static void copy(const AssetReference& src, AssetReference& dst, const CloneMap&) { dst = src; }
};

}  // namespace sb
