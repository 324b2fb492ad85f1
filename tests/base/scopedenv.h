// One environment variable set (or removed) for the life of an object, then given
// back its earlier value. Tests that point the settings folder somewhere private use
// it so that the tests after them in the same program do not write the user's real
// settings (a test that sets "MaxUsage" to 0 would otherwise silence every later
// render on the machine).
#pragma once

#include <cstdlib>
#include <string>

class TScopedEnv {
  public:
    // Sets NAME to VALUE.
    TScopedEnv(const char* name, const std::string& value) : TScopedEnv(name) {
        setenv(name, value.c_str(), 1);
    }
    // Removes NAME.
    explicit TScopedEnv(const char* name) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        unsetenv(name);
    }
    ~TScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};
