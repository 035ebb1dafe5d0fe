#pragma once
// The user name and password of a CMS login, as one type that wipes its text wherever a copy
// would otherwise stay behind: when it is destroyed, given new text or moved from.

#include <cstddef>
#include <utility>

#include "sdk/protocol/base/SyncPrimitives.h"

// Move-only: the only copies of a password are the ones a move hands on, and the source of a
// move is wiped. Each field holds at most 63 characters (the CMS login's fields).
class LoginCredentials {
public:
    static constexpr size_t kFieldBytes = 64;

    LoginCredentials() = default;
    LoginCredentials(const char* user, const char* password);
    LoginCredentials(LoginCredentials&& other) noexcept;
    LoginCredentials& operator=(LoginCredentials&& other) noexcept;
    LoginCredentials(const LoginCredentials&) = delete;
    LoginCredentials& operator=(const LoginCredentials&) = delete;
    ~LoginCredentials();

    // The password that follows a successful change; the old one is wiped first.
    void SetPassword(const char* password);
    // Wipes the password and keeps the user name (for the rows that name the user after a
    // log-out).
    void WipePassword();
    // Wipes both.
    void Wipe();

    const char* User() const { return m_user; }
    const char* Password() const { return m_password; }

private:
    void TakeFrom(LoginCredentials& other);

    char m_user[kFieldBytes] = {};
    char m_password[kFieldBytes] = {};
};

// A password change travels as the same wiped pair: the old password where a login has the
// user name, the new one where it has the password.
namespace passwordchange {
inline LoginCredentials Make(const char* oldPassword, const char* newPassword) {
    return LoginCredentials(oldPassword, newPassword);
}
inline const char* OldPassword(const LoginCredentials& change) {
    return change.User();
}
inline const char* NewPassword(const LoginCredentials& change) {
    return change.Password();
}
}  // namespace passwordchange

// Credentials travelling in a bus message (`message` of requests 1603 and 1615): the message owns
// one reference, so a message dropped on its way wipes them as surely as the receiver does.
class CLoginCredentialsBlock : public PQ_IAddRefAble {
public:
    explicit CLoginCredentialsBlock(LoginCredentials&& value) : credentials(std::move(value)) {}
    LoginCredentials credentials;
};
