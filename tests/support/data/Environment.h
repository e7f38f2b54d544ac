// Setting and removing environment variables the same way on every system.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace caldrin::test {

inline void setEnv(const std::string &name, const std::string &value)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unsetEnv(const std::string &name)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), ""); // an empty value removes the variable there
#else
    unsetenv(name.c_str());
#endif
}

/// Sets (or, with no value, removes) a variable for a scope, then puts back what was there.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, const std::optional<std::string> &value) : m_name(std::move(name))
    {
        if (const char *old = std::getenv(m_name.c_str()))
            m_saved = old;
        set(value);
    }
    ~ScopedEnv() { set(m_saved); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    void set(const std::optional<std::string> &value)
    {
        if (value)
            setEnv(m_name, *value);
        else
            unsetEnv(m_name);
    }

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

} // namespace caldrin::test
