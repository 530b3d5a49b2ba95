#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

// Room for the large lists and tables of a guide read. A read of tens of megabytes faults its
// memory in and walks it far faster when the kernel backs it with 2 MiB pages than with 4 KiB
// ones. Any thread.
namespace LargePages {

inline constexpr size_t kSize = 2 * 1024 * 1024;

// Asks that the whole 2 MiB pages inside [data, data + bytes) be large ones; to be called before
// anything is written there. Only Linux has the hint; elsewhere it does nothing.
void advise(const void *data, size_t bytes);

// A zeroed array of plain values of a fixed length; from 2 MiB up, aligned to and advised as
// large pages.
template<typename T>
class Array
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Array() = default;
    explicit Array(size_t count) : m_count(count)
    {
        const size_t bytes = count * sizeof(T);
        void *room = nullptr;
        if (bytes >= kSize) {
            room = std::aligned_alloc(kSize, (bytes + kSize - 1) / kSize * kSize);
            advise(room, bytes);
        } else if (bytes > 0) {
            room = std::malloc(bytes);
        }
        if (bytes > 0) {
            Q_CHECK_PTR(room);
            std::memset(room, 0, bytes);
        }
        m_data.reset(static_cast<T *>(room));
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T &operator[](size_t i) { return m_data.get()[i]; }
    const T &operator[](size_t i) const { return m_data.get()[i]; }
    T *begin() { return m_data.get(); }
    T *end() { return m_data.get() + m_count; }

private:
    struct Free
    {
        void operator()(T *p) const noexcept { std::free(p); }
    };
    std::unique_ptr<T, Free> m_data;
    size_t m_count = 0;
};

} // namespace LargePages
