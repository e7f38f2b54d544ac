// CPF and CNPJ check digits (modulo 11 with the tax authority's weights).
#include "tools/Documents.h"

#include <array>

namespace caldrin::admin {
namespace {

/// The check digit of `digits[0..n)` with the weights `weights[0..n)`.
int checkDigit(const int *digits, const int *weights, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += digits[i] * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

void putDigits(std::uint64_t v, int *out, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        out[i] = int(v % 10);
        v /= 10;
    }
}

} // namespace

std::string formatCpf(std::uint32_t base)
{
    std::array<int, 11> d{};
    putDigits(base, d.data(), 9);
    static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    d[9] = checkDigit(d.data(), w1, 9);
    d[10] = checkDigit(d.data(), w2, 10);
    std::string s;
    for (int i = 0; i < 11; ++i) {
        if (i == 3 || i == 6)
            s += '.';
        if (i == 9)
            s += '-';
        s += char('0' + d[i]);
    }
    return s;
}

std::string formatCnpj(std::uint32_t base, int branch)
{
    std::array<int, 14> d{};
    putDigits(std::uint64_t(base) * 10000 + std::uint64_t(branch), d.data(), 12);
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    d[12] = checkDigit(d.data(), w1, 12);
    d[13] = checkDigit(d.data(), w2, 13);
    std::string s;
    for (int i = 0; i < 14; ++i) {
        if (i == 2 || i == 5)
            s += '.';
        if (i == 8)
            s += '/';
        if (i == 12)
            s += '-';
        s += char('0' + d[i]);
    }
    return s;
}

} // namespace caldrin::admin
