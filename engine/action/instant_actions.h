// Actions that happen at once: call-backs, showing, hiding, placing, removing.
#pragma once

#include <functional>

#include "engine/action/action.h"
#include "engine/core/geometry.h"

namespace engine {

// Calls back with the node the action runs on, or with nothing.
class CallFunc : public InstantAction {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    static RefPtr<CallFunc> create(std::function<void(Node*)> fn);
    // A member function of `self` taking the node (the sender).
    template <class T>
    static RefPtr<CallFunc> create(T* self, void (T::*method)(Node*)) {
        return create(std::function<void(Node*)>([self, method](Node* n) { (self->*method)(n); }));
    }
    template <class T>
    static RefPtr<CallFunc> create(T* self, void (T::*method)()) {
        return create(std::function<void()>([self, method] { (self->*method)(); }));
    }
    void update(float) override;

protected:
    explicit CallFunc(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    std::function<void(Node*)> fn_;
};

class Show : public InstantAction {
public:
    static RefPtr<Show> create();
    void update(float) override;
};

class Hide : public InstantAction {
public:
    static RefPtr<Hide> create();
    void update(float) override;
};

class Place : public InstantAction {
public:
    static RefPtr<Place> create(Vec2 at);
    void update(float) override;

protected:
    explicit Place(Vec2 at) : at_(at) {}
    Vec2 at_;
};

// Removes the node from its parent, with clean-up.
class RemoveSelf : public InstantAction {
public:
    static RefPtr<RemoveSelf> create();
    void update(float) override;
};

}  // namespace engine
