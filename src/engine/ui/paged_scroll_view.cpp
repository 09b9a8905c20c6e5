// Page layout, drag tracking, flick detection and the snap animation of the paged scroll view.
#include "engine/ui/paged_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void PagedScrollView::Awake() {
    if (auto* rt = GetNode()->GetComponent<RectTransform>()) rt->SetClipChildren(true);
    Layout();
}

void PagedScrollView::SetContent(RectTransform* content) {
    content_ = content;
    contentLife_ = content ? content->Life() : std::weak_ptr<void>();
    if (auto* rt = GetNode()->GetComponent<RectTransform>()) rt->SetClipChildren(true);
    Layout();
}

float PagedScrollView::PageWidth() const {
    auto* rt = GetNode()->GetComponent<RectTransform>();
    return rt ? rt->Size().x : 0.0f;
}

int PagedScrollView::PageCount() const {
    if (!content_ || contentLife_.expired()) return 0;
    int n = 0;
    for (auto* c : content_->GetNode()->Children())
        if (c->ActiveSelf() && !c->DestroyPending()) ++n;
    return n;
}

void PagedScrollView::Layout() {
    if (!content_ || contentLife_.expired()) return;
    float w = PageWidth();
    int n = PageCount();
    content_->Set({0, 0}, {0, 1}, {0, 0.5f}, {-scroll_, 0}, {w * static_cast<float>(std::max(n, 1)), 0});
    int i = 0;
    for (auto* c : content_->GetNode()->Children()) {
        if (!c->ActiveSelf() || c->DestroyPending()) continue;
        if (auto* rt = c->GetComponent<RectTransform>())
            rt->Set({0, 0}, {0, 1}, {0, 0.5f}, {w * static_cast<float>(i), 0}, {w, 0});
        ++i;
    }
}

float PagedScrollView::LocalX(const Vec2& screen) const {
    auto* rt = GetNode()->GetComponent<RectTransform>();
    Vec2 local(0, 0);
    if (rt) rt->ScreenToLocal(screen, local);
    return local.x;
}

void PagedScrollView::ChangePage(int page) {
    if (page == page_) return;
    page_ = page;
    auto copy = handlers_;
    std::weak_ptr<void> life = Life();
    for (auto& h : copy) {
        if (life.expired()) return;
        if (h) h(page_);
    }
}

void PagedScrollView::SnapTo(int page, bool animate) {
    int n = PageCount();
    page = std::clamp(page, 0, std::max(n - 1, 0));
    float target = PageWidth() * static_cast<float>(page);
    if (animate && snapDuration_ > 0 && std::abs(target - scroll_) > 1e-3f) {
        animating_ = true;
        animFrom_ = scroll_;
        animTo_ = target;
        animTime_ = 0;
    } else {
        animating_ = false;
        scroll_ = target;
    }
    Layout();
    ChangePage(page);
}

void PagedScrollView::SetPage(int page, bool animate) {
    dragging_ = false;
    SnapTo(page, animate);
}

void PagedScrollView::OnPointerDown(const PointerEvent& e) {
    dragging_ = true;
    animating_ = false;
    dragStartPage_ = page_;
    dragStartScroll_ = scroll_;
    // A press handed over by a child starts where that press began, so no distance is lost.
    dragStartX_ = LocalX(e.pressPosition);
    samples_.clear();
    samples_.push_back({e.time, dragStartX_});
    OnPointerMove(e);
}

void PagedScrollView::OnPointerMove(const PointerEvent& e) {
    if (!dragging_) return;
    float x = LocalX(e.position);
    float s = dragStartScroll_ - (x - dragStartX_);
    // Past either end the content follows at a third of the finger's speed.
    float maxScroll = PageWidth() * static_cast<float>(std::max(PageCount() - 1, 0));
    if (s < 0) s /= 3.0f;
    if (s > maxScroll) s = maxScroll + (s - maxScroll) / 3.0f;
    scroll_ = s;
    if (!samples_.empty() && samples_.back().time == e.time)
        samples_.back().x = x;
    else
        samples_.push_back({e.time, x});
    // Only the last tenth of a second counts towards the release speed.
    while (samples_.size() > 2 && e.time - samples_.front().time > 0.1) samples_.erase(samples_.begin());
    Layout();
}

void PagedScrollView::OnPointerUp(const PointerEvent& e, bool) {
    if (!dragging_) return;
    OnPointerMove(e);
    dragging_ = false;
    float w = PageWidth();
    float speed = 0;  // content speed, positive towards later pages
    if (samples_.size() >= 2) {
        double dt = samples_.back().time - samples_.front().time;
        if (dt > 1e-6) speed = -static_cast<float>((samples_.back().x - samples_.front().x) / dt);
    }
    int target = w > 0 ? static_cast<int>(std::lround(scroll_ / w)) : 0;
    // A flick goes one page on from where the drag began, whatever the distance dragged.
    if (std::abs(speed) >= flickSpeed_) target = dragStartPage_ + (speed > 0 ? 1 : -1);
    SnapTo(target, true);
}

void PagedScrollView::OnPointerCancel() {
    if (!dragging_) return;
    dragging_ = false;
    SnapTo(page_, true);
}

void PagedScrollView::Update(float dt) {
    if (!animating_) {
        Layout();  // pages shown or hidden since the last frame take their places
        return;
    }
    animTime_ += dt;
    float t = std::min(animTime_ / snapDuration_, 1.0f);
    float k = 1.0f - std::pow(1.0f - t, 3.0f);  // ease out cubic
    scroll_ = animFrom_ + (animTo_ - animFrom_) * k;
    if (t >= 1.0f) animating_ = false;
    Layout();
}

} // namespace engine
