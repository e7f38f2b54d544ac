// Compact storage of a table object's rows: each row is one packed run of cells in large shared
// chunks, addressed by a 64-bit reference. A cell costs one header byte plus its payload, so a
// million rows take little more than their text.
//
// Cell header: low 2 bits the type (null, integer, text, blob), high 6 bits a small payload:
// for integers 0..62 the value itself, for text/blob a length 0..62; 63 means a varint follows
// (zigzag value for integers, length for text/blob).
#pragma once

#include "data/Database.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace caldrin {

/// Hands the memory freed so far back to the system. glibc keeps freed heap memory for later
/// allocations, and a large set of rows, allocated among the program's other objects, leaves
/// its pages resident once the rows are dropped: called after dropping one.
inline void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

class RowStore
{
public:
    using Ref = std::uint64_t;

    /// Packs `n` cells and returns the row's reference.
    Ref add(const Cell *cells, std::size_t n)
    {
        std::size_t size = 0;
        for (std::size_t i = 0; i < n; ++i)
            size += cellSize(cells[i]);
        Ref ref;
        char *p = allocate(size, ref);
        for (std::size_t i = 0; i < n; ++i)
            p = writeCell(p, cells[i]);
        return ref;
    }

    /// The cell `index` of a row (data pointing into the store).
    Cell cell(Ref ref, std::size_t index) const
    {
        const char *p = at(ref);
        for (std::size_t i = 0; i < index; ++i)
            p = skipCell(p);
        Cell c;
        readCell(p, c);
        return c;
    }

    /// Every cell of a row, in order, into `out` (n cells).
    void cells(Ref ref, Cell *out, std::size_t n) const
    {
        const char *p = at(ref);
        for (std::size_t i = 0; i < n; ++i)
            p = readCell(p, out[i]);
    }

    void clear()
    {
        m_chunks.clear();
        m_used = 0;
        m_small = kNone;
        m_bytes = 0;
    }
    void swap(RowStore &o) noexcept
    {
        m_chunks.swap(o.m_chunks);
        std::swap(m_used, o.m_used);
        std::swap(m_small, o.m_small);
        std::swap(m_bytes, o.m_bytes);
    }
    /// Bytes allocated for the rows.
    std::size_t bytes() const { return m_bytes + m_chunks.capacity() * sizeof(Chunk); }

private:
    // Chunks grow from a few kilobytes to a megabyte, so that the handful of rows a lookup
    // holds costs little, and a million rows few allocations. Never zero-filled.
    static constexpr std::size_t kChunk = 1 << 20;
    static constexpr std::size_t kFirstChunk = 4096;
    struct Chunk
    {
        std::unique_ptr<char[]> data;
        std::size_t size;
    };

    const char *at(Ref ref) const
    {
        return m_chunks[static_cast<std::size_t>(ref >> 32)].data.get() + (ref & 0xFFFFFFFFu);
    }

    char *allocate(std::size_t size, Ref &ref)
    {
        if (size > kChunk / 4) { // a large row (a picture) gets a chunk of its own
            m_chunks.push_back(Chunk{std::unique_ptr<char[]>(new char[size ? size : 1]), size});
            m_bytes += size;
            ref = static_cast<Ref>(m_chunks.size() - 1) << 32;
            return m_chunks.back().data.get();
        }
        if (m_small == kNone || m_used + size > m_chunks[m_small].size) {
            std::size_t grow = m_small == kNone ? kFirstChunk : m_chunks[m_small].size * 2;
            while (grow < size)
                grow *= 2;
            grow = std::min(grow, kChunk);
            m_chunks.push_back(Chunk{std::unique_ptr<char[]>(new char[grow]), grow});
            m_bytes += grow;
            m_used = 0;
            m_small = m_chunks.size() - 1;
        }
        ref = (static_cast<Ref>(m_small) << 32) | m_used;
        char *p = m_chunks[m_small].data.get() + m_used;
        m_used += size;
        return p;
    }

    static std::uint64_t zigzag(std::int64_t v)
    {
        return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    }
    static std::int64_t unzigzag(std::uint64_t u)
    {
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }
    static std::size_t varintSize(std::uint64_t v)
    {
        std::size_t n = 1;
        while (v >= 0x80) {
            v >>= 7;
            ++n;
        }
        return n;
    }
    static char *writeVarint(char *p, std::uint64_t v)
    {
        while (v >= 0x80) {
            *p++ = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<char>(v);
        return p;
    }
    static const char *readVarint(const char *p, std::uint64_t &v)
    {
        v = 0;
        int shift = 0;
        for (;;) {
            const auto b = static_cast<unsigned char>(*p++);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return p;
            shift += 7;
        }
    }

    static std::size_t cellSize(const Cell &c)
    {
        switch (c.type) {
        case Cell::Null:
            return 1;
        case Cell::Integer:
            return c.i >= 0 && c.i < 63 ? 1 : 1 + varintSize(zigzag(c.i));
        default:
            return 1 + (c.size < 63 ? 0 : varintSize(c.size)) + c.size;
        }
    }

    static char *writeCell(char *p, const Cell &c)
    {
        const auto type = static_cast<unsigned>(c.type);
        switch (c.type) {
        case Cell::Null:
            *p++ = 0;
            return p;
        case Cell::Integer:
            if (c.i >= 0 && c.i < 63) {
                *p++ = static_cast<char>(type | static_cast<unsigned>(c.i) << 2);
                return p;
            }
            *p++ = static_cast<char>(type | 63u << 2);
            return writeVarint(p, zigzag(c.i));
        default:
            if (c.size < 63) {
                *p++ = static_cast<char>(type | static_cast<unsigned>(c.size) << 2);
            } else {
                *p++ = static_cast<char>(type | 63u << 2);
                p = writeVarint(p, c.size);
            }
            if (c.size)
                std::memcpy(p, c.data, c.size);
            return p + c.size;
        }
    }

    static const char *readCell(const char *p, Cell &c)
    {
        const auto h = static_cast<unsigned char>(*p++);
        c.type = static_cast<Cell::Type>(h & 3);
        const unsigned small = h >> 2;
        c.i = 0;
        c.data = nullptr;
        c.size = 0;
        switch (c.type) {
        case Cell::Null:
            return p;
        case Cell::Integer:
            if (small < 63) {
                c.i = small;
                return p;
            } else {
                std::uint64_t u;
                p = readVarint(p, u);
                c.i = unzigzag(u);
                return p;
            }
        default:
            if (small < 63) {
                c.size = small;
            } else {
                std::uint64_t u;
                p = readVarint(p, u);
                c.size = static_cast<std::size_t>(u);
            }
            c.data = p;
            return p + c.size;
        }
    }

    static const char *skipCell(const char *p)
    {
        Cell c;
        return readCell(p, c);
    }

    std::vector<Chunk> m_chunks;
    std::size_t m_used = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t m_small = kNone; // the chunk small rows go into
    std::size_t m_bytes = 0;
};

} // namespace caldrin
