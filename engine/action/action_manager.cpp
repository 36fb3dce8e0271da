// The action walk: safe against actions started, stopped or freed from inside a call-back.
#include "engine/action/action_manager.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace engine {

ActionManager& actionManager() {
    static ActionManager m;
    return m;
}

void ActionManager::add(RefPtr<Action> action, Node* target) {
    assert(action && target && "ActionManager::add: needs an action and a target");
    // Restarting a running action replaces its old run.
    for (Entry& e : entries_) {
        if (!e.dead && e.action == action) kill(e);
    }
    action->start(target);
    // Started during the walk, it is part of this frame and the next frame's time is its own.
    entries_.push_back(Entry{target, std::move(action), walking_ ? kStepped : epoch_});
    compact();
}

void ActionManager::kill(Entry& e) {
    e.dead = true;
    hasDead_ = true;
    // Stopping may run code that starts other actions: the entry stays valid by value.
    const RefPtr<Action> action = e.action;
    action->stop();
}

void ActionManager::remove(Action* action) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].dead && entries_[i].action == action) kill(entries_[i]);
    }
    compact();
}

void ActionManager::removeByTag(const Node* target, int tag) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.dead && e.target == target && e.action->tag() == tag) {
            kill(e);
            break;
        }
    }
    compact();
}

void ActionManager::removeAll(const Node* target) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].dead && entries_[i].target == target) kill(entries_[i]);
    }
    compact();
}

Action* ActionManager::findByTag(const Node* target, int tag) const {
    for (const Entry& e : entries_) {
        if (!e.dead && e.target == target && e.action->tag() == tag) return e.action.get();
    }
    return nullptr;
}

size_t ActionManager::count(const Node* target) const {
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [target](const Entry& e) { return !e.dead && e.target == target; }));
}

void ActionManager::compact() {
    if (walking_ || !hasDead_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    hasDead_ = false;
}

void ActionManager::clear() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].dead) kill(entries_[i]);
    }
    compact();
}

bool ActionManager::hasRunning() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return !e.dead && e.target->isTicking(); });
}

void ActionManager::update(float dt) {
    walking_ = true;
    // Actions started during the walk are appended and first run next frame.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || !entries_[i].target->isTicking()) continue;
        // Copies, since call-backs may append entries and move the vector.
        const RefPtr<Node> keep(entries_[i].target);
        const RefPtr<Action> action = entries_[i].action;
        const bool first = entries_[i].startEpoch == epoch_;
        entries_[i].startEpoch = kStepped;
        action->step(first ? 0.f : dt);
        if (!entries_[i].dead && action->isDone()) kill(entries_[i]);
    }
    walking_ = false;
    compact();
}

}  // namespace engine
