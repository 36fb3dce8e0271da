// Delivers touches to handlers. Targeted handlers (one touch at a time: a touch they claim on
// began is theirs until it ends, and may be swallowed so no one else sees it) are asked before
// standard handlers (sets of touches). Lower priority values are asked first; at equal priority
// the handler registered later is asked first, except that handlers which compete by nearness
// (draggable tools, controls, menus) are asked nearest first among the consecutive ones of their
// priority; any other handler between them (a modal layer) keeps them apart. Handlers added or
// removed while a touch is being delivered take effect after that delivery.
#pragma once

#include <compare>
#include <optional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/input/touch.h"

namespace engine {

// How near a touch falls to a handler that competes with its neighbours for touches (tools whose
// touch areas overlap), in stage points: first its distance from the handler's picture (0 on it),
// then from the picture's centre. Nearer compares less.
struct TouchNearness {
    float fromPicture = 0;
    float fromCentre = 0;
    auto operator<=>(const TouchNearness&) const = default;
};

class TargetedTouchHandler {
public:
    virtual ~TargetedTouchHandler();
    // Return true to claim the touch.
    virtual bool touchBegan(Touch* touch) = 0;
    // Handlers whose touch areas may overlap their neighbours' say so, and are then asked about a
    // new touch nearest first among the consecutive handlers of their priority that do too.
    virtual bool competesByNearness() const { return false; }
    // For such a handler: how near a touch about to begin falls, or none when it would not claim
    // it. Free of side effects, so a touch can be placed without delivering it.
    virtual std::optional<TouchNearness> nearness(const Touch*) const { return std::nullopt; }
    virtual void touchMoved(Touch*) {}
    virtual void touchEnded(Touch*) {}
    virtual void touchCancelled(Touch*) {}
};

class StandardTouchHandler {
public:
    virtual ~StandardTouchHandler();
    virtual void touchesBegan(const std::vector<Touch*>&) {}
    virtual void touchesMoved(const std::vector<Touch*>&) {}
    virtual void touchesEnded(const std::vector<Touch*>&) {}
    virtual void touchesCancelled(const std::vector<Touch*>&) {}
};

class TouchDispatcher {
public:
    enum class Phase { Began, Moved, Ended, Cancelled };

    // `owner`, when given, is kept alive while it handles a touch.
    void addTargeted(TargetedTouchHandler* handler, int priority, bool swallows, RefCounted* owner = nullptr);
    void addStandard(StandardTouchHandler* handler, int priority, RefCounted* owner = nullptr);
    void remove(const void* handler);
    // For a handler being destroyed: never called again, even by the delivery under way.
    void forget(const void* handler);
    void setPriority(const void* handler, int priority);
    bool isRegistered(const void* handler) const;
    void removeAll();

    void dispatch(Phase phase, const std::vector<Touch*>& touches);

    struct Candidate {
        TargetedTouchHandler* handler;
        bool swallows;
    };
    // The targeted handlers a touch beginning now would be offered to, in the order they would
    // be asked; nothing is delivered. For tests and tools that look for what a finger would hit.
    std::vector<Candidate> candidatesFor(const Touch* touch);

    // Off: touches are dropped (e.g. during a transition).
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    struct Entry {
        TargetedTouchHandler* targeted = nullptr;
        StandardTouchHandler* standard = nullptr;
        int priority = 0;
        bool swallows = false;
        RefCounted* owner = nullptr;
        std::vector<Touch*> claimed;
        bool removed = false;
        const void* key() const {
            return targeted ? static_cast<const void*>(targeted) : static_cast<const void*>(standard);
        }
    };
    void insert(Entry entry);
    void applyPending();
    void beginTargeted(size_t count);
    void deliverTargeted(Phase phase, size_t count);
    void deliverStandard(Phase phase, size_t count);
    // order_ = the first `count` targeted entries in the order they are asked about `touch`.
    void rankFor(const Touch* touch, size_t count);
    Entry* find(const void* handler);
    const Entry* find(const void* handler) const;

    std::vector<Entry> entries_;
    std::vector<Entry> toAdd_;
    std::vector<const void*> toRemove_;
    std::vector<RefPtr<RefCounted>> keep_;  // reused, so delivery allocates nothing
    std::vector<Touch*> left_;
    std::vector<Touch*> one_;
    std::vector<Touch*> beginning_;
    std::vector<size_t> order_;
    struct Ranked {
        TouchNearness nearness;
        size_t entry;
    };
    std::vector<Ranked> ranked_;
    std::vector<size_t> slots_;  // competitors that would not claim the touch
    // The lists above, set aside while a handler's own delivery runs.
    struct Scratch {
        std::vector<Touch*> left, one, beginning;
        std::vector<size_t> order;
        std::vector<Ranked> ranked;
        std::vector<size_t> slots;
    };
    void deliver(Phase phase, const std::vector<Touch*>& touches);
    int depth_ = 0;
    bool enabled_ = true;
};

TouchDispatcher& touchDispatcher();

}  // namespace engine
