#pragma once
// The member's field key: the key that the secret fields of the member's
// document file are encrypted with. It is kept apart from the document, in a
// file of its own (mode 0600) in the profile folder's "users" folder beside the
// member's profile section, so that a copied document file or backup does not
// carry the key with it.

#include "store/ScrambledField.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The key file of the user ID (not checked here; the name is made safe).
std::filesystem::path FieldKeyFilePath(std::string_view userID);

// The member's key: read from its file, or, when there is no file yet, a fresh
// key that is written first. None when the file exists but is not a sound key
// file (it is then left alone, since replacing it would make every stored secret
// unreadable), or when a new key cannot be written.
std::optional<FieldKey> LoadOrCreateFieldKey(std::string_view userID);
