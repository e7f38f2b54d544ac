// Splits a fuzzer's input into the pieces a target needs: small numbers and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace caldrin::fuzz {

class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_p(data), m_end(data + size) {}
    bool empty() const { return m_p >= m_end; }
    std::uint8_t byte() { return empty() ? 0 : *m_p++; }
    /// A text up to the next 0x00 byte (or the end).
    std::string text()
    {
        std::string s;
        while (!empty() && *m_p != 0)
            s += static_cast<char>(*m_p++);
        if (!empty())
            ++m_p;
        return s;
    }
    std::int64_t integer()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | byte();
        return static_cast<std::int64_t>(v);
    }

private:
    const std::uint8_t *m_p, *m_end;
};

} // namespace caldrin::fuzz
