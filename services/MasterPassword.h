#pragma once
// The master value that unprotects every password-protected component and
// group. No such value is compiled into the program: the user may configure
// one ("MasterPassword" under [Preferences] of the settings file), stored only
// as a salted, iterated hash. An empty setting means there is no master value.
#include <string>
#include <string_view>

namespace rz {

class TMasterPassword {
public:
    // Whether a master value is configured at all.
    bool isSet() const { return !stored_.empty(); }
    // Whether a typed password (8-bit text) is the configured master value;
    // always false when none is configured.
    bool matches(std::string_view typed) const;

private:
    friend TMasterPassword BuildMasterPassword(std::string_view storedHash);
    std::string stored_;
};

// The check for the configured master value, from the stored setting. A
// setting that is empty or not in the hash form gives no master value.
TMasterPassword BuildMasterPassword(std::string_view storedHash);

// The stored form of a password ("pbkdf2-sha256$<rounds>$<salt>$<hash>",
// base64 parts), with a fresh random salt; an empty password gives an empty
// setting (no master value).
std::string MakeMasterPasswordHash(std::string_view password);

} // namespace rz
