// The shared library loaded as a client loads it: by path, functions bound by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "sdk/include/Sendral.h"

namespace {

class SendralLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept mapped after dlclose: the media libraries the SDK links allocate at load time,
        // which the leak checker reports as leaks once their code is unmapped.
        m_handle = dlopen(SENDRAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(m_handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (m_handle) {
            dlclose(m_handle);
        }
    }
    template <typename Fn>
    Fn Bind(const char* name) {
        void* symbol = dlsym(m_handle, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }
    void* m_handle = nullptr;
};

TEST_F(SendralLibraryTest, StartsAnswersAndClearsUpThroughItsExports) {
    auto version = Bind<const char* (*)()>("P_Client_Version");
    auto init = Bind<int (*)(P_Client_StatusCallBack, void*)>("P_Client_Init");
    auto clearUp = Bind<int (*)()>("P_Client_ClearUp");
    auto devicesLen = Bind<int (*)()>("P_Client_GetDevicesLen");
    auto setVisit = Bind<int (*)(int)>("P_Client_SetVisitType");
    ASSERT_TRUE(version && init && clearUp && devicesLen && setVisit);

    EXPECT_STREQ(version(), "V1.00.T.20150530");
    EXPECT_EQ(devicesLen(), P_CLIENT_ERR_NOT_INITIALISED);
    EXPECT_EQ(setVisit(1), P_CLIENT_ERR_NOT_INITIALISED);
    ASSERT_EQ(init(nullptr, nullptr), 0);
    EXPECT_EQ(devicesLen(), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(setVisit(1), 0);
    EXPECT_EQ(clearUp(), 0);
    EXPECT_EQ(devicesLen(), P_CLIENT_ERR_NOT_INITIALISED);
    EXPECT_STREQ(version(), "V1.00.T.20150530");
}

}  // namespace
