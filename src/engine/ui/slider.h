// A horizontal slider: a value between min and max set by pressing or dragging along its rect;
// optionally moves a fill rect (stretched from the left to the value) and a handle rect.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class RectTransform;

class Slider : public Component, public PointerHandler {
public:
    using Handler = std::function<void(float)>;

    float Value() const { return value_; }
    // Clamped to [min, max] (rounded with whole numbers); notifies the listeners when it changes.
    void SetValue(float v, bool notify = true);
    float MinValue() const { return min_; }
    float MaxValue() const { return max_; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool w);
    // The value as 0..1 of the range.
    float NormalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool i) { interactable_ = i; }

    void AddListener(Handler h) { handlers_.push_back(std::move(h)); }
    void RemoveAllListeners() { handlers_.clear(); }

    // Visual parts (children of the slider, usually): the fill's anchors span 0..value, the
    // handle's anchors sit at the value.
    void SetFillRect(RectTransform* fill);
    void SetHandleRect(RectTransform* handle);

    bool Drags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerMove(const PointerEvent& e) override;

    void Awake() override { UpdateVisuals(); }

private:
    void SetFromScreen(const Vec2& screen);
    void UpdateVisuals();
    float Clean(float v) const;

    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    bool interactable_ = true;
    std::vector<Handler> handlers_;
    RectTransform* fill_ = nullptr;
    RectTransform* handle_ = nullptr;
    std::weak_ptr<void> fillLife_, handleLife_;
};

} // namespace engine
