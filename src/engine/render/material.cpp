// Material properties and versioning.
#include "engine/render/material.h"

#include <atomic>

namespace engine {

namespace {
// One counter serves all materials, so two different materials do not share a version, and a
// cached version also reveals a swapped material. It starts at 1, which leaves 0 free to mean
// "none seen yet".
uint64_t NextVersion() {
    static std::atomic<uint64_t> counter{1};
    return counter++;
}
} // namespace

Material::Material(ShaderKind kind, std::string name) : kind_(kind), name_(std::move(name)), version_(NextVersion()) {}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name_ = name_ + " (Instance)";
    // The copy constructor also copied the version, so the clone needs its own to be told apart
    // from its source.
    m->version_ = NextVersion();
    return m;
}

void Material::Touch() { version_ = NextVersion(); }

void Material::SetKind(ShaderKind k) {
    kind_ = k;
    Touch();
}

void Material::SetColor(const std::string& property, const Color& c) {
    colors_[property] = c;
    Touch();
}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{} : it->second;
}

void Material::SetFloat(const std::string& property, float v) {
    floats_[property] = v;
    Touch();
}

float Material::GetFloat(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

MaterialPtr MakeMaterial(ShaderKind kind, const Color& c, std::string name) {
    auto m = std::make_shared<Material>(kind, std::move(name));
    // Each SetColor takes a new version: with a fresh counter a toon material is built as 1 and
    // ends at 4.
    m->SetColor("_Color", c);
    if (kind == ShaderKind::Toon) {
        m->SetColor("_HColor", Color(1.0f, 1.0f, 1.0f));
        m->SetColor("_SColor", Color(0.62f, 0.60f, 0.72f));
    }
    return m;
}

} // namespace engine
