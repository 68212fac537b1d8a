#pragma once
// Secrets that must live in a profile (login scripts that carry network
// passwords) are kept there obscured, never as they are typed. This is an
// obfuscation against casual reading of the file, not encryption: the profile
// file itself is private to the user.

#include <string>
#include <string_view>

// The stored form: a marker, a random salt and the scrambled bytes in hex, so
// that it stays one plain line of the profile whatever bytes the secret holds.
std::string ObscureProfileSecret(std::string_view secret);

// The inverse of ObscureProfileSecret. A value without the marker (typed into the
// profile by hand, or from before secrets were obscured) is taken as it stands;
// a damaged stored form gives an empty secret rather than garbage.
std::string RevealProfileSecret(std::string_view stored);

bool IsObscuredProfileSecret(std::string_view stored);
