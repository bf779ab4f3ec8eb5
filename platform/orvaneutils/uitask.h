// UiTask: one task of the UI loop, a move-only callable that keeps small
// callables (up to 32 bytes: a weak pointer and a word, or a std::function)
// inside itself, so that posting one allocates nothing, and a loop with many
// tasks waiting holds little memory per task. Larger ones are kept on the heap
// as std::function would keep them.
//
// Invoking an empty task does nothing. Destroying a task destroys what it
// holds; the UI loop does so right after the task ran, or when it drops the
// task unrun.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace orvaneutils {

class UiTask {
public:
    UiTask() noexcept = default;
    UiTask(std::nullptr_t) noexcept {}

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UiTask> &&
                                                std::is_invocable_r_v<void, std::decay_t<F>&>>>
    UiTask(F&& f)  // NOLINT: a callable converts, as to std::function
    {
        using T = std::decay_t<F>;
        if constexpr (std::is_same_v<T, std::function<void()>>) {
            if (!f) return;
        }
        if constexpr (sizeof(T) <= kInline && alignof(T) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<T>) {
            ::new (static_cast<void*>(m_storage)) T(std::forward<F>(f));
            m_ops = &inlineOps<T>;
        } else {
            *reinterpret_cast<T**>(m_storage) = new T(std::forward<F>(f));
            m_ops = &heapOps<T>;
        }
    }

    UiTask(UiTask&& other) noexcept { take(other); }
    UiTask& operator=(UiTask&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    UiTask(const UiTask&) = delete;
    UiTask& operator=(const UiTask&) = delete;
    ~UiTask() { reset(); }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    void operator()()
    {
        if (m_ops) m_ops->invoke(m_storage);
    }
    // Destroys what the task holds; it is empty afterwards.
    void reset() noexcept
    {
        if (m_ops) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

private:
    static constexpr size_t kInline = 32;

    struct Ops {
        void (*invoke)(void*);
        void (*move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*destroy)(void*) noexcept;
    };

    template <class T>
    static constexpr Ops inlineOps = {
        [](void* p) { (*static_cast<T*>(p))(); },
        [](void* to, void* from) noexcept {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
        [](void* p) noexcept { static_cast<T*>(p)->~T(); },
    };
    template <class T>
    static constexpr Ops heapOps = {
        [](void* p) { (**static_cast<T**>(p))(); },
        [](void* to, void* from) noexcept { *static_cast<T**>(to) = *static_cast<T**>(from); },
        [](void* p) noexcept { delete *static_cast<T**>(p); },
    };

    void take(UiTask& other) noexcept
    {
        m_ops = other.m_ops;
        if (m_ops) m_ops->move(m_storage, other.m_storage);
        other.m_ops = nullptr;
    }

    alignas(std::max_align_t) unsigned char m_storage[kInline];
    const Ops* m_ops = nullptr;
};

}  // namespace orvaneutils
