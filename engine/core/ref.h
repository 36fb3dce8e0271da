// Intrusive reference counting: RefCounted objects are owned through RefPtr<T>;
// WeakPtr<T> refers to one without keeping it alive.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

namespace engine {

class WeakFlag;

class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Only RefPtr and the engine's own containers call these.
    void retain() const noexcept { ++refs_; }
    void release() const noexcept;
    int refCount() const noexcept { return refs_; }

    WeakFlag* weakFlag() const;

protected:
    RefCounted() = default;
    virtual ~RefCounted();

private:
    mutable int refs_ = 0;
    mutable WeakFlag* weak_ = nullptr;
};

template <class T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    // Takes a reference on p (a fresh object starts with none).
    RefPtr(T* p) noexcept : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) noexcept : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) noexcept : RefPtr(o.get()) {}
    template <class U>
    RefPtr(RefPtr<U>&& o) noexcept : p_(o.detach()) {}
    ~RefPtr() {
        if (p_) p_->release();
    }

    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept {
        assert(p_ && "RefPtr: dereferencing a null pointer; check the factory's result first");
        return p_;
    }
    T& operator*() const noexcept { return *operator->(); }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }
    // Hands the reference over to the caller.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const RefPtr& a, const T* b) noexcept { return a.p_ == b; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

// Shared between an object and its weak pointers; cleared when the object dies.
class WeakFlag {
public:
    bool alive() const noexcept { return alive_; }

private:
    friend class RefCounted;
    template <class T>
    friend class WeakPtr;
    void retain() noexcept { ++refs_; }
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }
    int refs_ = 1;  // the object's own reference
    bool alive_ = true;
};

template <class T>
class WeakPtr {
public:
    WeakPtr() noexcept = default;
    WeakPtr(T* p) : p_(p), flag_(p ? p->weakFlag() : nullptr) {
        if (flag_) flag_->retain();
    }
    WeakPtr(const RefPtr<T>& p) : WeakPtr(p.get()) {}
    WeakPtr(const WeakPtr& o) : p_(o.p_), flag_(o.flag_) {
        if (flag_) flag_->retain();
    }
    WeakPtr(WeakPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)), flag_(std::exchange(o.flag_, nullptr)) {}
    WeakPtr& operator=(WeakPtr o) noexcept {
        std::swap(p_, o.p_);
        std::swap(flag_, o.flag_);
        return *this;
    }
    ~WeakPtr() {
        if (flag_) flag_->release();
    }

    // Null once the object is gone.
    T* get() const noexcept { return flag_ && flag_->alive() ? p_ : nullptr; }
    RefPtr<T> lock() const { return RefPtr<T>(get()); }
    explicit operator bool() const noexcept { return get() != nullptr; }

private:
    T* p_ = nullptr;
    WeakFlag* flag_ = nullptr;
};

}  // namespace engine
