/*
 * Forwards reads and writes of connection settings to a CProfile, opening the named section anew
 * for each call, so no section handle is kept between calls. BeginSave and EndSave bracket a group
 * of writes with a batch object that lives from one to the other.
 */
#include "patrol/AppConnectionProfile.h"

#include "platform/Profile.h"

AppConnectionProfile::AppConnectionProfile() : m_profile(CProfile::Instance()) {}

// The profile is held by reference and must outlive this object.
AppConnectionProfile::AppConnectionProfile(CProfile& profile) : m_profile(profile) {}

// Defined here because destroying the batch pointer needs the full type, which the header only
// declares.
AppConnectionProfile::~AppConnectionProfile() = default;

// A second call while a batch is open changes nothing. Calls do not nest: one EndSave ends the
// batch however often BeginSave was called.
void AppConnectionProfile::BeginSave()
{
    if (!m_batch)
        m_batch = std::make_unique<CProfileBatch>(m_profile.OpenSection("Settings"));
}

// Destroying the batch object is what ends it. Without an open batch this does nothing, and a
// batch still open when the object dies ends with it.
void AppConnectionProfile::EndSave()
{
    m_batch.reset();
}

uint32_t AppConnectionProfile::GetDword(const std::string& section, const std::string& name,
                                        uint32_t def)
{
    return RegGetDword(m_profile.OpenSection(section), name, def);
}

std::string AppConnectionProfile::GetString(const std::string& section, const std::string& name,
                                            const std::string& def)
{
    return RegGetString(m_profile.OpenSection(section), name, def);
}

bool AppConnectionProfile::GetBinary(const std::string& section, const std::string& name,
                                     std::vector<uint8_t>& out)
{
    return m_profile.OpenSection(section).GetBinary(name, out);
}

void AppConnectionProfile::SetDword(const std::string& section, const std::string& name,
                                    uint32_t value)
{
    RegSetDword(m_profile.OpenSection(section), name, value);
}

void AppConnectionProfile::SetString(const std::string& section, const std::string& name,
                                     const std::string& value)
{
    RegSetString(m_profile.OpenSection(section), name, value);
}

void AppConnectionProfile::SetBinary(const std::string& section, const std::string& name,
                                     const uint8_t* data, size_t size)
{
    m_profile.OpenSection(section).SetBinary(name, data, size);
}

bool AppConnectionProfile::HasValue(const std::string& section, const std::string& name)
{
    return m_profile.OpenSection(section).HasValue(name);
}

void AppConnectionProfile::DeleteValue(const std::string& section, const std::string& name)
{
    m_profile.OpenSection(section).DeleteValue(name);
}

void AppConnectionProfile::DeleteSection(const std::string& section)
{
    m_profile.OpenSection(section).DeleteSection();
}
