// Effect builders for UI elements: each puts the element into the effect's start state at once
// (where it has one) and returns the tween that animates it. No state, no callbacks, no activation:
// the calling screen inserts the tweens into a sequence of its own and owns their lifetime.
#pragma once
#include "engine/core/node.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class UIEffector {
public:
    UIEffector() = delete;
    using Ease = engine::Ease;
    using Node = engine::Node;

    static engine::Tween FadeInImage(engine::Image* image, float duration, Ease ease);
    static engine::Tween FadeInText(engine::Text* text, float duration, Ease ease);
    static engine::Tween FadeOutImage(engine::Image* image, float duration, Ease ease);
    static engine::Tween FadeOutText(engine::Text* text, float duration, Ease ease);
    // Images, then text labels, of the element and its active descendants, all at time 0.
    static engine::Sequence FadeInElement(Node* element, float duration, Ease ease);
    static engine::Sequence FadeOutElement(Node* element, float duration, Ease ease);

    static engine::Tween ZoomInElement(Node* element, float duration, Ease ease);
    static engine::Tween ZoomOutElement(Node* element, float duration, Ease ease);
    static engine::Tween ZoomInYElement(Node* element, float duration, Ease ease);
    static engine::Tween ZoomOutYElement(Node* element, float duration, Ease ease);
    static engine::Tween ZoomInXElement(Node* element, float duration, Ease ease);
    static engine::Tween ZoomOutXElement(Node* element, float duration, Ease ease);

    // Offsets are in anchored-position units; a negative offset reverses the direction.
    static engine::Tween SlideInUpElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideInDownElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideInRightElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideInLeftElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideOutUpElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideOutDownElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideOutRightElement(Node* element, float offset, float duration, Ease ease);
    static engine::Tween SlideOutLeftElement(Node* element, float offset, float duration, Ease ease);

    // The rotations take an easing for symmetry with the rest but run with the library default.
    static engine::Tween RotateInRightElement(Node* element, float duration, Ease ease);
    static engine::Tween RotateInLeftElement(Node* element, float duration, Ease ease);
    static engine::Tween RotateOutRightElement(Node* element, float duration, Ease ease);
    static engine::Tween RotateOutLeftElement(Node* element, float duration, Ease ease);
};
