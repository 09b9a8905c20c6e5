// Multiplicator behaviour: material by value, the sideways slide and the multiply feedback.
#include "game/balls/multiplicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "game/balls/level_base.h"
#include "game/balls/level_piece.h"
#include "game/base/audio_manager.h"
#include "game/base/game_manager_base.h"
#include "game/base/haptic_manager.h"

void Multiplicator::Start() {
    if (visualMeshRenderer)
        if (PieceMaterials* mm = PieceMaterials::instance(GetWorld()))
            if (engine::MaterialPtr m = mm->GetMultiplicatorMaterial(Value)) visualMeshRenderer->SetSharedMaterial(m);
    startPosX = GetNode()->Position().x;
    if (isMoveX) Move();
}

void Multiplicator::OnDestroy() {
    moveTweener.Kill();
    pending_.clear();
}

bool Multiplicator::SlotFree(size_t slot) const {
    if (slot >= slots_.size()) return true;
    const Slot& s = slots_[slot];
    int onSlot = 0;
    for (int i = 0; i < s.count; ++i) {
        const Copy& c = s.copies[i];
        if (!c.ball->ActiveInTree()) continue;
        const Ball* b = c.ball->GetComponent<Ball>();
        if (!b || b->takeSerial != c.takeSerial) continue;  // back in the pool, maybe taken again elsewhere
        onSlot += glm::length(c.ball->Position() - s.spot) < kSpawnSpacing;
    }
    return onSlot < kSlotDepth;
}

void Multiplicator::Take(size_t slot, const engine::Vec3& offset, const engine::Quat& rotation, engine::Node* parent,
                         const std::vector<Ball::IgnoreEntry>& ignore) {
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    if (!gm || !gm->BallsPool) return;
    engine::Vec3 spot = GetNode()->Position() + offset;
    engine::Node* copy = gm->BallsPool->Take(spot, rotation, parent);
    if (!copy) return;
    Ball* nb = copy->GetComponent<Ball>();
    if (nb) nb->ignorMultiplicators = ignore;
    if (slots_.size() <= slot) slots_.resize(slot + 1);
    Slot& s = slots_[slot];
    s.spot = spot;
    if (s.count == kSlotDepth) {
        std::move(s.copies + 1, s.copies + kSlotDepth, s.copies);
        --s.count;
    }
    s.copies[s.count++] = {copy, nb ? nb->takeSerial : 0u};
}

void Multiplicator::PlaceCopy(size_t slot, const engine::Vec3& offset, const engine::Quat& rotation,
                              engine::Node* parent, const std::vector<Ball::IgnoreEntry>& ignore, LevelBase* level) {
    // A copy waits behind earlier ones for its slot, so the order of takes stays first come first served.
    bool queued = false;
    for (const Pending& p : pending_) queued = queued || p.slot == slot;
    if (!queued && SlotFree(slot)) {
        Take(slot, offset, rotation, parent, ignore);
        return;
    }
    pending_.push_back({slot, offset, rotation, parent, ignore, level});
    if (level) ++level->pendingCopies;
}

void Multiplicator::PhysicsStep(float) {
    if (pending_.empty()) return;
    // One copy per free slot a step, in the order they came.
    size_t kept = 0;
    std::vector<size_t> taken;  // slots filled this step
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        bool slotUsed = std::find(taken.begin(), taken.end(), p.slot) != taken.end();
        if (!slotUsed && SlotFree(p.slot)) {
            if (p.level) --p.level->pendingCopies;
            Take(p.slot, p.offset, p.rotation, p.parent, p.ignore);
            taken.push_back(p.slot);
            continue;
        }
        if (kept != i) pending_[kept] = std::move(p);
        ++kept;
    }
    pending_.resize(kept);
}

void Multiplicator::Move() {
    engine::Node* n = GetNode();
    float s = n->Position().x - moveCentreX >= 0 ? 1.0f : -1.0f;
    float target = moveCentreX - std::fabs(startPosX - moveCentreX) * s;
    // Back and forth for ever in one tween: a new one at each end allocated in play.
    moveTweener = engine::tween::MoveAxis(n, 0, target, MoveTime, engine::Space::World);
    moveTweener.SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo).SetTarget(this);
}

void Multiplicator::StopMove() {
    if (!isMoveX) return;
    moveTweener.Kill();
    isMoveX = false;
}

void Multiplicator::MultiEffect() {
    textSequence.Kill();
    if (Text) {
        engine::Node* t = Text->GetNode();
        textSequence = engine::tween::NewSequence(GetWorld());
        textSequence.Append(engine::tween::Scale(t, kPulseScale, kPulseHalf))
            .Append(engine::tween::Scale(t, 1.0f, kPulseHalf))
            .SetTarget(t);
    }
    if (HapticManager* h = HapticManager::instance(GetWorld())) h->LightImpact();
    if (AudioManager* a = AudioManager::instance(GetWorld())) a->PlayMultiplier();
}

std::vector<engine::Vec3> Multiplicator::SpawnOffsets(int count) const {
    float width = 1.0f;
    if (visualMeshRenderer) width = std::fabs(visualMeshRenderer->GetNode()->LocalScale().x);
    return SpawnLayout(width, GetNode()->Rotation(), count, &GetWorld().GetRandom());
}

std::vector<engine::Vec3> Multiplicator::SpawnLayout(float width, const engine::Quat& rot, int count,
                                                     engine::Random* r) {
    std::vector<engine::Vec3> out;
    if (count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    // Slots across the bar, never fewer than one per row.
    const float jitter = 0.01f;
    const float step = kSpawnSpacing + 2 * jitter;  // neighbours stay kSpawnSpacing apart at worst
    int perRow = std::max(1, static_cast<int>(std::floor(width / step)));
    perRow = std::min(perRow, count);
    int rows = (count + perRow - 1) / perRow;
    // The bar may be turned: lay the slots along its own x axis.
    engine::Vec3 along = rot * engine::Vec3(1, 0, 0);
    engine::Vec3 down = rot * engine::Vec3(0, -1, 0);
    along.z = down.z = 0;
    for (int i = 0; i < count; ++i) {
        int row = i / perRow, col = i % perRow;
        int inRow = row == rows - 1 ? count - row * perRow : perRow;
        float x = (static_cast<float>(col) - 0.5f * static_cast<float>(inRow - 1)) * step;
        // Rows alternate below and above the bar (0, 1 below, 1 above, 2 below ...), so a crowd
        // reaches no further from it than it must.
        int level = (row + 1) / 2;
        float y = static_cast<float>(row % 2 ? level : -level) * step;
        if (r) {
            x += r->Range(-jitter, jitter);
            y += r->Range(-jitter, jitter);
        }
        out.push_back(along * x + down * y);
    }
    return out;
}

Multiplicator* AttachMultiplicator(engine::World&, LevelPiece& piece) {
    engine::Node* n = piece.GetNode();
    auto* m = n->AddComponent<Multiplicator>();
    m->Value = piece.Value;
    m->Text = piece.text;
    m->visualMeshRenderer = piece.visual;
    m->MoveTime = piece.MoveTime;
    if (piece.isMoveX) {
        // The template names the slide's centre and its reach to each side: start at the right end.
        float centre = n->Position().x;
        m->moveCentreX = centre;
        engine::Vec3 p = n->Position();
        n->SetPosition({centre + piece.moveRange, p.y, p.z});
        m->isMoveX = true;
    }
    return m;
}
