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

    // Actions of nodes off the stage or paused wait.
    void update(float dt);
    void clear();

private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
        uint64_t startFrame;
        bool dead = false;
    };
    void kill(Entry& e);
    void compact();

    std::vector<Entry> entries_;
    uint64_t frame_ = 0;
    bool walking_ = false;
    bool hasDead_ = false;
};

// The one action manager of the program.
ActionManager& actionManager();

}  // namespace engine
