// A horizontal scroll view of whole pages, each as wide as the view. The view clips its content;
// the content node's active children are the pages, laid out left to right. Dragging moves the
// content; on release it snaps to the nearest page, or one page on in the direction of a flick.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class RectTransform;

class PagedScrollView : public Component, public PointerHandler {
public:
    using Handler = std::function<void(int page)>;

    // The node holding the pages (a child of the view with a RectTransform). The view lays it
    // and its pages out: anchored to the view's left edge, pages one view width apart.
    void SetContent(RectTransform* content);
    RectTransform* Content() const { return content_; }

    int PageCount() const;
    int CurrentPage() const { return page_; }
    // Clamped to the pages there are; animates unless told not to. Notifies when the page changes.
    void SetPage(int page, bool animate = true);
    void AddPageChangedListener(Handler h) { handlers_.push_back(std::move(h)); }
    void RemoveAllListeners() { handlers_.clear(); }

    // Content offset in layout units (0 at page 0, page * width at that page).
    float ScrollPosition() const { return scroll_; }
    bool Animating() const { return animating_; }
    bool Dragging() const { return dragging_; }

    // Release speed (layout units per second) that counts as a flick, and snap duration.
    float FlickSpeed() const { return flickSpeed_; }
    void SetFlickSpeed(float s) { flickSpeed_ = s; }
    float SnapDuration() const { return snapDuration_; }
    void SetSnapDuration(float d) { snapDuration_ = d; }

    bool Drags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerMove(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool inside) override;
    void OnPointerCancel() override;

    void Awake() override;
    void Update(float dt) override;

private:
    float PageWidth() const;
    float LocalX(const Vec2& screen) const;
    void Layout();
    void ChangePage(int page);
    void SnapTo(int page, bool animate);

    RectTransform* content_ = nullptr;
    std::weak_ptr<void> contentLife_;
    std::vector<Handler> handlers_;
    int page_ = 0;
    float scroll_ = 0;
    float flickSpeed_ = 600;
    float snapDuration_ = 0.3f;
    bool dragging_ = false;
    int dragStartPage_ = 0;
    float dragStartScroll_ = 0;
    float dragStartX_ = 0;
    struct Sample {
        double time;
        float x;
    };
    std::vector<Sample> samples_;
    bool animating_ = false;
    float animFrom_ = 0, animTo_ = 0, animTime_ = 0;
};

} // namespace engine
