// Touch delivery in handler order, safe against handlers registered or removed from inside.
#include "engine/input/touch_dispatcher.h"

#include <algorithm>

namespace engine {

// Routes a batch of touches to targeted handlers, then to standard ones, through the shared list
// left_: a swallowed touch is taken out of it, so handlers further on do not see it. dispatch
// protects the working lists and calls deliver, which runs beginTargeted for new touches or
// deliverTargeted for later phases, then deliverStandard. While depth_ is above zero entries_
// neither grows nor shrinks, so the loops can hold indexes into it; changes wait in toAdd_ and
// toRemove_ until applyPending runs at depth zero.
TargetedTouchHandler::~TargetedTouchHandler() { touchDispatcher().forget(this); }
StandardTouchHandler::~StandardTouchHandler() { touchDispatcher().forget(this); }

TouchDispatcher& touchDispatcher() {
    static TouchDispatcher d;
    return d;
}

// Compares the address of the handler base class. A class with several bases must pass its
// TargetedTouchHandler or StandardTouchHandler pointer, since its own address may differ and would
// match nothing.
TouchDispatcher::Entry* TouchDispatcher::find(const void* handler) {
    for (Entry& e : entries_) {
        if (!e.removed && e.key() == handler) return &e;
    }
    return nullptr;
}

const TouchDispatcher::Entry* TouchDispatcher::find(const void* handler) const {
    return const_cast<TouchDispatcher*>(this)->find(handler);
}

void TouchDispatcher::insert(Entry entry) {
    if (depth_ > 0) {
        // Adding again takes back a removal queued earlier in this delivery, so isRegistered
        // answers yes at once.
        std::erase(toRemove_, entry.key());
        toAdd_.push_back(std::move(entry));
        return;
    }
    if (find(entry.key())) return;
    // Sorted by priority, later registrations first among equals.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        const bool sameKind = (e.targeted != nullptr) == (entry.targeted != nullptr);
        if (!sameKind) return entry.targeted != nullptr;  // targeted handlers come first
        // Stopping at an equal priority puts the newcomer ahead of its equals: with 0, 0, 5 in the
        // list, a new 0 lands at index 0 and a new 5 at index 2.
        return e.priority >= entry.priority;
    });
    entries_.insert(at, std::move(entry));
}

void TouchDispatcher::addTargeted(TargetedTouchHandler* handler, int priority, bool swallows, RefCounted* owner) {
    Entry e;
    e.targeted = handler;
    e.priority = priority;
    e.swallows = swallows;
    e.owner = owner;
    insert(std::move(e));
}

void TouchDispatcher::addStandard(StandardTouchHandler* handler, int priority, RefCounted* owner) {
    Entry e;
    e.standard = handler;
    e.priority = priority;
    e.owner = owner;
    insert(std::move(e));
}

void TouchDispatcher::remove(const void* handler) {
    std::erase_if(toAdd_, [&](const Entry& e) { return e.key() == handler; });
    if (depth_ > 0) {
        if (find(handler)) toRemove_.push_back(handler);
        return;
    }
    std::erase_if(entries_, [&](const Entry& e) { return e.key() == handler; });
}

void TouchDispatcher::forget(const void* handler) {
    // A destroyed handler is never called again, not even by the delivery under way.
    std::erase_if(toAdd_, [&](const Entry& e) { return e.key() == handler; });
    if (depth_ == 0) {
        std::erase_if(entries_, [&](const Entry& e) { return e.key() == handler; });
        return;
    }
    // The entry is only marked, because erasing it would shift the indexes the running loops hold.
    for (Entry& e : entries_) {
        if (e.key() == handler) e.removed = true;
    }
    toRemove_.push_back(handler);
}

void TouchDispatcher::setPriority(const void* handler, int priority) {
    Entry* e = find(handler);
    if (!e || e->priority == priority) return;
    // A copy, since remove may erase the entry e points to; it takes the claimed touches along.
    Entry moved = *e;
    moved.priority = priority;
    remove(handler);
    if (depth_ > 0) {
        // Queued directly, not through insert, which would cancel the removal just queued; the old
        // entry would then stay and the moved one be dropped as a duplicate.
        toAdd_.push_back(std::move(moved));
        return;
    }
    insert(std::move(moved));
}

bool TouchDispatcher::isRegistered(const void* handler) const {
    if (std::find(toRemove_.begin(), toRemove_.end(), handler) != toRemove_.end()) return false;
    if (std::any_of(toAdd_.begin(), toAdd_.end(), [&](const Entry& e) { return e.key() == handler; })) return true;
    return find(handler) != nullptr;
}

void TouchDispatcher::removeAll() {
    if (depth_ > 0) {
        for (const Entry& e : entries_) toRemove_.push_back(e.key());
        toAdd_.clear();
        return;
    }
    entries_.clear();
    toAdd_.clear();
}

void TouchDispatcher::applyPending() {
    // Removals go first: a handler whose priority changed is in both lists, and insert ignores a
    // handler that is still present.
    for (const void* h : toRemove_) std::erase_if(entries_, [&](const Entry& e) { return e.key() == h; });
    toRemove_.clear();
    auto adds = std::move(toAdd_);
    toAdd_.clear();
    for (Entry& e : adds) insert(std::move(e));
}

void TouchDispatcher::rankFor(const Touch* touch, size_t count) {
    order_.clear();
    for (size_t i = 0; i < count && entries_[i].targeted;) {
        const auto competes = [&](size_t k) {
            return k < count && entries_[k].targeted && entries_[k].priority == entries_[i].priority &&
                   entries_[k].targeted->competesByNearness();
        };
        if (!competes(i)) {
            order_.push_back(i++);
            continue;
        }
        // A run of competitors: those that would claim the touch go first, nearest first; a
        // stable sort keeps the registration order between equally near ones.
        ranked_.clear();
        slots_.clear();
        // Gathers the run from i on and leaves i just past it. With nearness (0, 9), none and (0,
        // 4) for entries 0, 1 and 2, order_ gets 2, 0, 1: those without a nearness come last but
        // are still asked.
        for (; competes(i); ++i) {
            const Entry& e = entries_[i];
            const auto n = e.removed ? std::nullopt : e.targeted->nearness(touch);
            if (n) ranked_.push_back({*n, i});
            else slots_.push_back(i);
        }
        std::stable_sort(ranked_.begin(), ranked_.end(),
                         [](const Ranked& a, const Ranked& b) { return a.nearness < b.nearness; });
        for (const Ranked& r : ranked_) order_.push_back(r.entry);
        order_.insert(order_.end(), slots_.begin(), slots_.end());
    }
}

// Lists the handlers as if none claimed the touch: the caller has to stop at a swallowing one that
// does.
std::vector<TouchDispatcher::Candidate> TouchDispatcher::candidatesFor(const Touch* touch) {
    size_t count = 0;
    while (count < entries_.size() && entries_[count].targeted) ++count;
    rankFor(touch, count);
    std::vector<Candidate> out;
    for (const size_t i : order_) {
        if (!entries_[i].removed) out.push_back({entries_[i].targeted, entries_[i].swallows});
    }
    return out;
}

void TouchDispatcher::beginTargeted(size_t count) {
    // Each new touch goes round the targeted handlers on its own, since nearness is per touch.
    beginning_.assign(left_.begin(), left_.end());
    // Walks a copy because swallowing erases from left_ inside the loop.
    for (Touch* touch : beginning_) {
        rankFor(touch, count);
        for (const size_t i : order_) {
            if (entries_[i].removed || !entries_[i].targeted->touchBegan(touch)) continue;
            // Remembered so that deliverTargeted can bring the later phases here. Without
            // swallowing, the touch goes on to the next handlers, so several can claim it.
            entries_[i].claimed.push_back(touch);
            if (entries_[i].swallows) {
                std::erase(left_, touch);
                break;
            }
        }
    }
}

void TouchDispatcher::deliverTargeted(Phase phase, size_t count) {
    for (size_t i = 0; i < count && !left_.empty() && entries_[i].targeted; ++i) {
        for (size_t t = 0; t < left_.size() && !entries_[i].removed;) {
            Touch* touch = left_[t];
            auto& claimed = entries_[i].claimed;
            auto it = std::find(claimed.begin(), claimed.end(), touch);
            if (it == claimed.end()) {
                ++t;
                continue;
            }
            // The claim is dropped before the call, so a delivery started inside the callback
            // cannot end the same touch here twice, and the iterator is not used after handlers
            // have run.
            if (phase != Phase::Moved) claimed.erase(it);
            TargetedTouchHandler* h = entries_[i].targeted;
            if (phase == Phase::Moved) h->touchMoved(touch);
            else if (phase == Phase::Ended) h->touchEnded(touch);
            else h->touchCancelled(touch);
            // Erasing moves the next touch into slot t, so t stays put: from two touches at t = 0,
            // the second becomes left_[0].
            if (entries_[i].swallows) left_.erase(left_.begin() + long(t));
            else ++t;
        }
    }
}

// Standard handlers claim nothing: each gets the whole set still in left_, whatever it did with
// earlier phases.
void TouchDispatcher::deliverStandard(Phase phase, size_t count) {
    for (size_t i = 0; i < count && !left_.empty(); ++i) {
        if (entries_[i].removed || !entries_[i].standard) continue;
        StandardTouchHandler* h = entries_[i].standard;
        one_.assign(left_.begin(), left_.end());
        switch (phase) {
            case Phase::Began: h->touchesBegan(one_); break;
            case Phase::Moved: h->touchesMoved(one_); break;
            case Phase::Ended: h->touchesEnded(one_); break;
            case Phase::Cancelled: h->touchesCancelled(one_); break;
        }
    }
}

void TouchDispatcher::dispatch(Phase phase, const std::vector<Touch*>& touches) {
    // Ended and Cancelled are dropped too, so fingers already down must be cancelled before input
    // is turned off if their handlers are to hear of it.
    if (!enabled_ || touches.empty()) return;
    // A handler may start a delivery of its own (turning input off cancels the other fingers):
    // the one under way keeps its lists.
    if (depth_ > 0) {
        Scratch outer{std::move(left_),  std::move(one_),    std::move(beginning_),
                      std::move(order_), std::move(ranked_), std::move(slots_)};
        deliver(phase, touches);
        // The indexes in order_ still fit after the inner delivery, as entries_ kept its size and
        // order.
        left_ = std::move(outer.left), one_ = std::move(outer.one), beginning_ = std::move(outer.beginning);
        order_ = std::move(outer.order), ranked_ = std::move(outer.ranked), slots_ = std::move(outer.slots);
        return;
    }
    deliver(phase, touches);
}

void TouchDispatcher::deliver(Phase phase, const std::vector<Touch*>& touches) {
    // Raised before any handler runs, so that adds and removals from inside are queued.
    ++depth_;
    // Owners stay alive for the whole delivery, whatever the handlers remove.
    const size_t keepBase = keep_.size();
    // keep_ is shared by nested deliveries, and each pops only down to its own keepBase: with 3
    // owners held outside, an inner delivery grows it to 6 and returns it to 3.
    for (const Entry& e : entries_) {
        if (e.owner) keep_.emplace_back(e.owner);
    }
    left_.assign(touches.begin(), touches.end());

    const size_t count = entries_.size();
    if (phase == Phase::Began) beginTargeted(count);
    else deliverTargeted(phase, count);
    deliverStandard(phase, count);

    // Lowered before applyPending, whose insert would otherwise put the additions back in the
    // queue.
    --depth_;
    if (depth_ == 0) applyPending();
    // Released last: an owner freed here unregisters itself from a settled list.
    while (keep_.size() > keepBase) keep_.pop_back();
}

}  // namespace engine
