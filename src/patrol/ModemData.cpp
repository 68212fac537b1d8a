#include "patrol/ModemData.h"

#include "patrol/AccessPointRecord.h"

#include <cstdio>
#include <map>

namespace {

// MODEMDAT.INI is a data file of the program folder in the Windows INI form:
// Shift-JIS bytes as they stand and no escapes (modem strings are full of
// backslashes, "\N3"), section and key names without regard to ASCII case, the
// first of two equal keys winning.
// TODO: this small reader belongs beside the profile's INI layer, which keeps its
// own reader private and stores text escaped and in UTF-8.
class DataIniFile {
public:
    bool Read(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return false;
        std::string data;
        char buf[4096];
        size_t n;
        bool tooLarge = false;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (data.size() + n > ModemData::MAX_FILE) {
                tooLarge = true;
                break;
            }
            data.append(buf, n);
        }
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (tooLarge || failed)
            return false;
        Parse(data);
        return true;
    }

    std::string Get(const std::string& section, const std::string& key) const
    {
        auto s = m_sections.find(Folded(section));
        if (s == m_sections.end())
            return {};
        auto k = s->second.find(Folded(key));
        return k == s->second.end() ? std::string() : k->second;
    }

private:
    static std::string Folded(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }

    static std::string_view Trimmed(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    void Parse(std::string_view data)
    {
        if (data.substr(0, 3) == "\xEF\xBB\xBF")
            data.remove_prefix(3);
        std::map<std::string, std::string>* current = nullptr;
        while (!data.empty()) {
            const size_t eol = data.find('\n');
            const std::string_view line = Trimmed(data.substr(0, eol));
            data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                const size_t close = line.find(']');
                // Values under a broken head belong to no section.
                current = close == std::string_view::npos
                              ? nullptr
                              : &m_sections[Folded(Trimmed(line.substr(1, close - 1)))];
                continue;
            }
            const size_t eq = line.find('=');
            if (current == nullptr || eq == std::string_view::npos)
                continue;
            const std::string key = Folded(Trimmed(line.substr(0, eq)));
            std::string_view value = Trimmed(line.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!key.empty())
                current->emplace(key, std::string(value));  // the first one stays
        }
    }

    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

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
