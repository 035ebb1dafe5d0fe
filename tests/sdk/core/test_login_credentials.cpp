// The login credentials wipe every copy they leave: on destruction, on reassignment, on a new
// password and when moved from; a bus block dropped on its way wipes them too.

#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "sdk/core/bus/LoginCredentials.h"

namespace {

// True when `needle` occurs anywhere in the bytes of `object`.
template <class T>
bool BytesHold(const T& object, const char* needle) {
    // The string is built with an explicit length, so the search runs past zero bytes. Built from
    // the pointer alone it would end at the first terminator, and text left behind one would go
    // unnoticed.
    const std::string bytes(reinterpret_cast<const char*>(&object), sizeof object);
    return bytes.find(needle) != std::string::npos;
}

TEST(LoginCredentials, KeepsUserAndPasswordCutToTheLoginFields) {
    const std::string longName(100, 'u');
    LoginCredentials credentials(longName.c_str(), "secret");
    // Of the 100 characters given, 63 come back, so a longer name is cut and not refused.
    EXPECT_EQ(std::string(credentials.User()), std::string(63, 'u'));
    EXPECT_STREQ(credentials.Password(), "secret");
    LoginCredentials none(nullptr, nullptr);
    EXPECT_STREQ(none.User(), "");
    EXPECT_STREQ(none.Password(), "");
}

TEST(LoginCredentials, DestructionWipesTheStorage) {
    // The object is built in a buffer that outlives it, so its bytes can still be read after the
    // destructor has run.
    alignas(LoginCredentials) unsigned char storage[sizeof(LoginCredentials)];
    auto* credentials = new (storage) LoginCredentials("operator", "secret");
    ASSERT_TRUE(BytesHold(storage, "secret"));
    credentials->~LoginCredentials();
    EXPECT_FALSE(BytesHold(storage, "secret"));
    EXPECT_FALSE(BytesHold(storage, "operator"));
}

TEST(LoginCredentials, MoveLeavesTheSourceWiped) {
    LoginCredentials source("operator", "secret");
    LoginCredentials moved(std::move(source));
    EXPECT_STREQ(moved.Password(), "secret");
    EXPECT_FALSE(BytesHold(source, "secret"));  // NOLINT(bugprone-use-after-move)

    LoginCredentials target("other", "older");
    target = std::move(moved);
    EXPECT_STREQ(target.User(), "operator");
    EXPECT_STREQ(target.Password(), "secret");
    EXPECT_FALSE(BytesHold(moved, "secret"));  // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(BytesHold(target, "older"));
}

TEST(LoginCredentials, NewPasswordWipesTheOldOneAndWipePasswordKeepsTheUser) {
    LoginCredentials credentials("operator", "a-long-old-password");
    credentials.SetPassword("new");
    EXPECT_STREQ(credentials.Password(), "new");
    // The search is for the tail of the old password. Writing "new" and its terminator over "a-lo"
    // would leave "ng-old-password" in place, and a search for the whole old text would miss that.
    EXPECT_FALSE(BytesHold(credentials, "old-password"));
    credentials.WipePassword();
    EXPECT_STREQ(credentials.Password(), "");
    EXPECT_STREQ(credentials.User(), "operator");
    credentials.Wipe();
    EXPECT_FALSE(BytesHold(credentials, "operator"));
}

TEST(LoginCredentials, BusBlockTakesTheOnlyCopyAndWipesItWhenReleased) {
    LoginCredentials given("operator", "secret");
    auto* block = new CLoginCredentialsBlock(std::move(given));
    block->AddRef();
    EXPECT_FALSE(BytesHold(given, "secret"));  // NOLINT(bugprone-use-after-move)
    EXPECT_STREQ(block->credentials.Password(), "secret");
    // One AddRef is matched by this one Release, so the count returns to zero here and the block
    // must not be used afterwards.
    EXPECT_EQ(block->Release(), 0);  // the last reference: destroyed and wiped
}

}  // namespace
