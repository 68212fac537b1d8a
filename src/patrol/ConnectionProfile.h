#pragma once
// The application profile as the connection settings see it: named values in
// named sections. The program's own implementation sits on the profile layer;
// tests can put anything behind it.

#include <cstdint>
#include <string>
#include <vector>

class IConnectionProfile {
public:
    virtual ~IConnectionProfile() = default;

    virtual uint32_t GetDword(const std::string& section, const std::string& name, uint32_t def) = 0;
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& def) = 0;
    // False when the value is missing or unreadable.
    virtual bool GetBinary(const std::string& section, const std::string& name,
                           std::vector<uint8_t>& out) = 0;
    virtual void SetDword(const std::string& section, const std::string& name, uint32_t value) = 0;
    virtual void SetString(const std::string& section, const std::string& name,
                           const std::string& value) = 0;
    virtual void SetBinary(const std::string& section, const std::string& name,
                           const uint8_t* data, size_t size) = 0;
    virtual bool HasValue(const std::string& section, const std::string& name) = 0;
    virtual void DeleteValue(const std::string& section, const std::string& name) = 0;
    // Removing a section that does not exist does nothing.
    virtual void DeleteSection(const std::string& section) = 0;

    // Many values are saved at once: a profile that writes a file per change
    // may collect them in between.
    virtual void BeginSave() {}
    virtual void EndSave() {}
};
