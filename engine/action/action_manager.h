// Runs every node's actions once a frame, in the order the actions were started.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/action/action.h"

namespace engine {

class ActionManager {
public:
    // The action starts at once (it captures its start state now) and first advances with the
    // next frame's time, so an action of duration d started at t ends in the first frame at or
    // after t + d.
    void add(RefPtr<Action> action, Node* target);
    void remove(Action* action);
    void removeByTag(const Node* target, int tag);
    void removeAll(const Node* target);
    Action* findByTag(const Node* target, int tag) const;
    size_t count(const Node* target) const;

    // Marks the start of a frame, before its input: actions started from here on first advance
    // in the next update with no time, those started earlier with that update's time.
    void beginFrame() { ++epoch_; }
    // Actions of nodes off the stage or paused wait.
    void update(float dt);
    // Whether any action of a node on the stage still runs (the next frame has work to do).
    bool hasRunning() const;
    void clear();

private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
        // The frame it started in, until its first step; kStepped after.
        int64_t startEpoch;
        bool dead = false;
    };
    void kill(Entry& e);
    void compact();

    std::vector<Entry> entries_;
    static constexpr int64_t kStepped = -1;
    int64_t epoch_ = 0;
    bool walking_ = false;
    bool hasDead_ = false;
};

// The one action manager of the program.
ActionManager& actionManager();

}  // namespace engine
