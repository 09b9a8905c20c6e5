// Materials: a shader kind plus named colour and float properties. Shared by reference
// (std::shared_ptr); a MeshRenderer can make its own copy. Plain data, no GL.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

enum class ShaderKind {
    Toon,         // maze: _Color base, _HColor lit tint, _SColor shadow tint, banded with a rim
    Lit,          // balls: lit by the ball light, soft specular
    Unlit,        // flat _Color (optional vertical gradient to _Color2 over the mesh uv)
    Transparent,  // like Unlit, alpha blended, drawn after opaque geometry back to front
};

class Material {
public:
    explicit Material(ShaderKind kind = ShaderKind::Lit, std::string name = {});

    // A new material with the same kind and properties (a per-renderer instance).
    std::shared_ptr<Material> Clone() const;

    ShaderKind Kind() const { return kind_; }
    void SetKind(ShaderKind k);
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    void SetColor(const std::string& property, const Color& c);
    // The property's colour, or white when it is not set.
    Color GetColor(const std::string& property) const;
    bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }
    // Shorthand for "_Color".
    Color MainColor() const { return GetColor("_Color"); }

    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property, float fallback = 0.0f) const;
    bool HasFloat(const std::string& property) const { return floats_.count(property) != 0; }

    // Bumped on every change: renderers re-read the properties only then.
    uint64_t Version() const { return version_; }

    const std::map<std::string, Color>& Colors() const { return colors_; }
    const std::map<std::string, float>& Floats() const { return floats_; }

private:
    void Touch();
    ShaderKind kind_;
    std::string name_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    uint64_t version_ = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

// Convenience: a material of `kind` with "_Color" = c (toon materials also get soft defaults
// for the highlight and shadow tints).
MaterialPtr MakeMaterial(ShaderKind kind, const Color& c, std::string name = {});

} // namespace engine
