#pragma once

#include "support/test_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace brintle::test {

// A GoogleTest fixture with one in-process test provider for the whole suite, made from
// `Suite::providerOptions()` (class MyTest : public ProviderSuite<MyTest>). Every test
// starts without faults and with an empty request log.
template<typename Suite>
class ProviderSuite : public ::testing::Test
{
    // Only the suite it names derives from it.
    ProviderSuite() = default;
    friend Suite;

protected:
    static void SetUpTestSuite()
    {
        s_provider = std::make_unique<InProcessProvider>(Suite::providerOptions());
        ASSERT_TRUE(s_provider->started());
    }
    static void TearDownTestSuite() { s_provider.reset(); }
    void SetUp() override
    {
        server().clearFaults();
        server().clearRequests();
    }

    [[nodiscard]] static InProcessProvider &provider() { return *s_provider; }
    [[nodiscard]] static testprovider::ProviderServer &server() { return s_provider->server(); }
    // Switches a fault on, as "--fault ROUTE=KIND" would; a route or kind that is not known
    // fails the test.
    static void fault(const std::string &route, std::string_view kind)
    {
        ASSERT_TRUE(setFault(server(), route, kind)) << route << "=" << kind;
    }

private:
    static inline std::unique_ptr<InProcessProvider> s_provider;
};

} // namespace brintle::test
