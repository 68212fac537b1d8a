/*
 * Reads the modem list into m_models and copies a chosen model's strings into an access point.
 * LoadFile supplies the lookup and Load does the reading, so another source can be used through
 * Load. A model's position in the vector equals its key in the file, which FindModel and
 * ApplyModelStrings rely on.
 */
#include "patrol/ModemData.h"

#include "patrol/AccessPointRecord.h"
#include "patrol/DataIniFile.h"

namespace {

std::string Bounded(std::string value)
{
    if (value.size() > ModemData::MAX_VALUE)
        value.resize(ModemData::MAX_VALUE);
    return value;
}

}  // namespace

bool ModemData::LoadFile(const std::string& path)
{
    DataIniFile file;
    if (!file.Read(path)) {
        // A failed read also drops the models of an earlier load.
        m_models.clear();
        return false;
    }
    Load([&](const std::string& section, const std::string& key) { return file.Get(section, key); });
    return true;
}

void ModemData::Load(const Lookup& lookup)
{
    m_models.clear();
    for (int k = 0; k <= MAX_KEY; ++k) {
        const std::string key = std::to_string(k);
        std::string name = Bounded(lookup("Name", key));
        // Keys must run without a gap: with names under 0, 1 and 3 the list ends after two models.
        // This also keeps position and key equal.
        if (name.empty())
            break;
        Model m;
        m.name = std::move(name);
        m.init3 = Bounded(lookup("Init3", key));
        m.v42 = Bounded(lookup("V42", key));
        m.mnp = Bounded(lookup("MNP", key));
        m.compress = Bounded(lookup("Compress", key));
        m.noCompress = Bounded(lookup("NoCompress", key));
        m_models.push_back(std::move(m));
    }
}

int ModemData::FindModel(const std::string& name) const
{
    if (name.empty())
        return -1;
    for (size_t k = 0; k < m_models.size(); ++k)
        if (m_models[k].name == name)
            return int(k);
    return -1;
}

std::vector<std::string> ModemData::GetModelNames() const
{
    std::vector<std::string> names;
    names.reserve(m_models.size());
    for (const Model& m : m_models)
        names.push_back(m.name);
    return names;
}

bool ModemData::ApplyModelStrings(AccessPointRecord& ap) const
{
    const int k = FindModel(ap.ModemName);
    // Covers both -1, not found, and key 0, the entry for unlisted models.
    if (k <= 0)
        return false;
    const Model& m = m_models[size_t(k)];
    ap.Init1 = DEFAULT_INIT1;
    ap.Init2 = DEFAULT_INIT2;
    ap.Init3 = m.init3;
    ap.V42 = m.v42;
    ap.MNP = m.mnp;
    ap.Compress = m.compress;
    ap.NoCompress = m.noCompress;
    return true;
}
