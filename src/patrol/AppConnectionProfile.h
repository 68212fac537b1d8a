/*
 * Lets code written against IConnectionProfile keep its settings in the application's own profile,
 * with sections and values addressed by name. Callers that write several values put them between
 * BeginSave and EndSave.
 */
#pragma once
// The connection settings' view of the application profile (CProfile).

#include "patrol/ConnectionProfile.h"

#include <memory>

// Forward declarations suffice for a reference and a unique_ptr, as long as the destructor is
// defined where CProfileBatch is complete.
class CProfile;
class CProfileBatch;

class AppConnectionProfile final : public IConnectionProfile {
public:
    // Uses the shared profile instance.
    AppConnectionProfile();
    ~AppConnectionProfile() override;
    // Works on a given profile, which is not owned.
    explicit AppConnectionProfile(CProfile& profile);

    uint32_t GetDword(const std::string& section, const std::string& name, uint32_t def) override;
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& def) override;
    bool GetBinary(const std::string& section, const std::string& name,
                   std::vector<uint8_t>& out) override;
    void SetDword(const std::string& section, const std::string& name, uint32_t value) override;
    void SetString(const std::string& section, const std::string& name,
                   const std::string& value) override;
    void SetBinary(const std::string& section, const std::string& name, const uint8_t* data,
                   size_t size) override;
    bool HasValue(const std::string& section, const std::string& name) override;
    void DeleteValue(const std::string& section, const std::string& name) override;
    void DeleteSection(const std::string& section) override;
    void BeginSave() override;
    void EndSave() override;

private:
    CProfile& m_profile;
    // Null except between BeginSave and EndSave.
    std::unique_ptr<CProfileBatch> m_batch;  // all sections live in the one application file
};
