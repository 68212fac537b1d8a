#pragma once
// The command strings of known modem models, from MODEMDAT.INI in the program
// folder. Section "Name" lists the models under keys "0", "1", ... in order (key
// "0" is the entry for a model that is not listed); the sections "Init3", "V42",
// "MNP", "Compress" and "NoCompress" hold each model's strings under its key.

#include "patrol/DataIniFile.h"

#include <functional>
#include <string>
#include <vector>

class AccessPointRecord;

class ModemData {
public:
    // A value of the file, empty when the section or the key is missing.
    using Lookup = std::function<std::string(const std::string& section, const std::string& key)>;

    // The file holds short command lines; longer values are cut here.
    static constexpr size_t MAX_VALUE = 255;
    // Key numbers run from 0 to this; the list ends earlier at the first missing
    // or empty name.
    static constexpr int MAX_KEY = 9999;

    // The file is a few kilobytes; one far larger is not a modem list.
    static constexpr size_t MAX_FILE = DataIniFile::MAX_FILE;

    // Reads the list of models and their strings once. A missing, unreadable or
    // oversized file gives an empty list (false), so every access point keeps
    // its own strings; damaged lines are skipped.
    bool LoadFile(const std::string& path);
    void Load(const Lookup& lookup);
    void Clear() { m_models.clear(); }

    // Key of the first model with exactly this name, or -1.
    int FindModel(const std::string& name) const;
    // The model names in list order, key "0" first: what the modem page offers.
    std::vector<std::string> GetModelNames() const;
    int GetCount() const { return int(m_models.size()); }

    // For a model listed at a key other than "0": Init1 and Init2 become the
    // built-in defaults and the five other strings the file's (empty when the file
    // has none). Returns false, leaving the record alone, for any other name.
    bool ApplyModelStrings(AccessPointRecord& ap) const;

private:
    struct Model {
        std::string name;
        std::string init3, v42, mnp, compress, noCompress;
    };
    std::vector<Model> m_models;
};
