// Running out of memory while a TStr grows. This file replaces the global
// operator new for the whole test program; it fails only while `failAllocations`
// is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "base/message.h"

namespace {
bool failAllocations = false;
}

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Arms the failure for one statement.
template <class F> void withoutMemory(F&& f) {
    failAllocations = true;
    try {
        f();
    } catch (...) {
        failAllocations = false;
        throw;
    }
    failAllocations = false;
}

} // namespace

TEST(TStrMemory, FailedGrowthLeavesTheStringEmptyAndRaisesTheRecordedError) {
    const std::string big(200, 'x'); // beyond any small-string buffer
    setCurrentError(TParamStr("Not enough memory for '$1'."));

    const struct {
        const char* what;
        void (*grow)(TStr&, const std::string&);
    } cases[] = {
        {"append", [](TStr& s, const std::string& b) { s += b.c_str(); }},
        {"assign", [](TStr& s, const std::string& b) { s = b.c_str(); }},
        {"pad", [](TStr& s, const std::string&) { s.padLeft(500, '0'); }},
    };
    for (const auto& c : cases) {
        TStr s("abc");
        EXPECT_THROW(withoutMemory([&] { c.grow(s, big); }), TError) << c.what;
        EXPECT_TRUE(s.isEmpty()) << c.what;
        EXPECT_STREQ(s.c_str(), "") << c.what;
        s += "usable"; // still a valid string afterwards
        EXPECT_EQ(s.view().substr(s.length() - 6), "usable");
        EXPECT_EQ(currentError().text(), "Not enough memory for '$1'.") << c.what;
    }
}
