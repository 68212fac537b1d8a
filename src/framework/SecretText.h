#pragma once
// Passwords held in memory: compared without giving away where two texts
// differ, and overwritten before their memory is let go.

#include <string>
#include <string_view>

// Exact comparison, in a time that does not depend on where the texts differ.
bool SecretEquals(std::string_view a, std::string_view b);
// Overwrites the text and empties it.
void WipeSecret(std::string& text);

// A password text that is wiped when it goes out of scope.
class CSecretText {
public:
    CSecretText() = default;
    explicit CSecretText(std::string text) : m_text(std::move(text)) {}
    ~CSecretText() { WipeSecret(m_text); }
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    std::string& Get() { return m_text; }
    const std::string& Get() const { return m_text; }

private:
    std::string m_text;
};
