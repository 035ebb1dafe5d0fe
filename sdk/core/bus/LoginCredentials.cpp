// The self-wiping login credentials.

#include "sdk/core/bus/LoginCredentials.h"

#include <string.h>

#include "sdk/protocol/base/FieldText.h"

LoginCredentials::LoginCredentials(const char* user, const char* password) {
    fieldtext::CutToFit(m_user, user);
    fieldtext::CutToFit(m_password, password);
}

LoginCredentials::LoginCredentials(LoginCredentials&& other) noexcept {
    TakeFrom(other);
}

LoginCredentials& LoginCredentials::operator=(LoginCredentials&& other) noexcept {
    // Without this test a self-move would wipe the text before copying it.
    if (this != &other) {
        Wipe();
        TakeFrom(other);
    }
    return *this;
}

LoginCredentials::~LoginCredentials() {
    Wipe();
}

void LoginCredentials::SetPassword(const char* password) {
    // The wipe runs before the copy, so the argument must not point into this object's own
    // password field.
    WipePassword();
    fieldtext::CutToFit(m_password, password);
}

void LoginCredentials::WipePassword() {
    // A plain memset just before destruction could be optimised away as a dead store;
    // explicit_bzero is not.
    explicit_bzero(m_password, sizeof m_password);
}

void LoginCredentials::Wipe() {
    explicit_bzero(m_user, sizeof m_user);
    WipePassword();
}

void LoginCredentials::TakeFrom(LoginCredentials& other) {
    // Whole fields are copied, terminator included, so no length is needed.
    memcpy(m_user, other.m_user, sizeof m_user);
    memcpy(m_password, other.m_password, sizeof m_password);
    other.Wipe();
}
