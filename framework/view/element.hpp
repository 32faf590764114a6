#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/view/layout.hpp"

namespace fw {

class App;
class Window;

// One node of a frame's element tree. A frame calls, over the whole tree,
// request_layout (children before their parent), then prepaint (bounds are
// known), then paint. An element lives until the next frame is drawn, so its
// listeners do too.
class Element {
public:
    virtual ~Element() = default;
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Window& window, App& app) = 0;
    virtual void paint(Window& window, App& app) = 0;
};

// Where the elements built during a frame live: bump-allocated blocks that
// are reused two frames later, when that frame's tree is gone. A window keeps
// two and makes one current while it draws; elements built outside a frame
// come from the heap.
class ElementArena {
public:
    ElementArena() = default;
    ElementArena(const ElementArena&) = delete;
    ElementArena& operator=(const ElementArena&) = delete;

    // `align` is a power of two (an alignof). Inline: a frame allocates tens
    // of thousands of times, nearly always from the block in use.
    void* allocate(std::size_t size, std::size_t align) {
        const std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (block_ < blocks_.size() && size <= LARGEST_IN_BLOCK && start + size <= BLOCK_SIZE) {
            used_ = start + size;
            return blocks_[block_].get() + start;
        }
        return allocate_elsewhere(size, align);
    }
    // Every element allocated here must be destroyed by now.
    void reset();

    // The arena of the frame being drawn on this thread, or null.
    static ElementArena*& current();

private:
    static constexpr std::size_t BLOCK_SIZE = 64 * 1024;
    static constexpr std::size_t LARGEST_IN_BLOCK = BLOCK_SIZE / 4;
    // In a block of its own when large, else in the next block.
    void* allocate_elsewhere(std::size_t size, std::size_t align);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<std::unique_ptr<std::byte[]>> large_;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
};

// Makes `arena` current for the scope.
class ArenaScope {
public:
    explicit ArenaScope(ElementArena& arena)
        : previous_(std::exchange(ElementArena::current(), &arena)) {}
    ~ArenaScope() { ElementArena::current() = previous_; }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    ElementArena* previous_;
};

// Storage for what elements keep (their child lists): from the arena that
// was current when the container was made, or from the heap outside a
// frame. Memory from the arena is given back with the arena.
template <class T>
class FrameAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    FrameAllocator() : arena_(ElementArena::current()) {}
    template <class U>
    FrameAllocator(const FrameAllocator<U>& other) : arena_(other.arena()) {}  // NOLINT

    T* allocate(std::size_t n) {
        if (arena_ != nullptr) {
            return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* at, std::size_t n) {
        if (arena_ == nullptr) {
            std::allocator<T>().deallocate(at, n);
        }
    }
    ElementArena* arena() const { return arena_; }
    friend bool operator==(const FrameAllocator& a, const FrameAllocator& b) {
        return a.arena_ == b.arena_;
    }

private:
    ElementArena* arena_;
};

// One value an element keeps out of line (a div's id, listeners, access
// facts): from the arena that is current when it is set, given back with
// the arena, or from the heap outside a frame.
template <class T>
class FrameBox {
public:
    FrameBox() = default;
    FrameBox(FrameBox&& other) noexcept
        : value_(std::exchange(other.value_, nullptr)), in_arena_(other.in_arena_) {}
    FrameBox& operator=(FrameBox&& other) noexcept {
        std::swap(value_, other.value_);
        std::swap(in_arena_, other.in_arena_);
        return *this;
    }
    ~FrameBox() {
        // Most boxes are empty (a moved-from builder's, or never set): the
        // check stays inline, the destruction does not.
        if (value_ != nullptr) {
            reset();
        }
    }

    template <class... A>
    T& emplace(A&&... args) {
        reset();
        if (ElementArena* arena = ElementArena::current()) {
            value_ = new (arena->allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
            in_arena_ = true;
        } else {
            value_ = new T(std::forward<A>(args)...);
            in_arena_ = false;
        }
        return *value_;
    }
    const T* get() const { return value_; }
    T* get() { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_; }
    T* operator->() { return value_; }

private:
    void reset() {
        if (value_ == nullptr) {
            return;
        }
        if (in_arena_) {
            value_->~T();
        } else {
            delete value_;
        }
        value_ = nullptr;
    }

    T* value_ = nullptr;
    bool in_arena_ = false;
};

struct ElementDeleter {
    bool in_arena = false;
    void operator()(Element* element) const {
        if (in_arena) {
            element->~Element();
        } else {
            delete element;
        }
    }
};

// An element of any kind, owned.
class AnyElement {
public:
    explicit AnyElement(std::unique_ptr<Element> element)
        : element_(element.release(), ElementDeleter{false}) {}
    explicit AnyElement(std::unique_ptr<Element, ElementDeleter> element)
        : element_(std::move(element)) {}

    LayoutId request_layout(Window& window, App& app) {
        return element_->request_layout(window, app);
    }
    void prepaint(Window& window, App& app) { element_->prepaint(window, app); }
    void paint(Window& window, App& app) { element_->paint(window, app); }
    Element& get() { return *element_; }
    void destroy() { element_.reset(); }

private:
    std::unique_ptr<Element, ElementDeleter> element_;
};

// Visits elements in order, asking the memory system for the next one while
// this one is visited: a frame's tree is larger than the caches, and each
// phase walks all of it.
template <class Elements, class F>
void for_each_prefetching(Elements& elements, F&& visit) {
    const std::size_t count = elements.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count) {
            const char* next = reinterpret_cast<const char*>(&elements[i + 1].get());
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        visit(elements[i]);
    }
}

// An E built in the current frame's arena (or on the heap outside a frame).
template <class E, class... A>
AnyElement make_element(A&&... args) {
    if (ElementArena* arena = ElementArena::current()) {
        void* at = arena->allocate(sizeof(E), alignof(E));
        return AnyElement(std::unique_ptr<Element, ElementDeleter>(
            new (at) E(std::forward<A>(args)...), ElementDeleter{true}));
    }
    return AnyElement(std::unique_ptr<Element, ElementDeleter>(new E(std::forward<A>(args)...),
                                                               ElementDeleter{false}));
}

}  // namespace fw
