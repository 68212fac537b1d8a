// The profile's INI files and the data files of the same form: any bytes read
// as such a file, looked up and, for the profile, written back and read again.

#include "FuzzSupport.h"
#include "platform/DataIniFile.h"
#include "platform/IniFile.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CDataIniFile dataFile;
    dataFile.Parse(text);
    for (const std::string& section : dataFile.GetSections())
        for (const std::string& key : dataFile.GetKeys(section))
            dataFile.Get(section, key);

    static const std::string path = FuzzScratchFolder() + "/fuzz.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    CIniFile ini(path);
    ini.Get("Settings", "Name");
    ini.Change("Settings", "Name", std::string("value"));
    CIniFile again(path);
    if (again.Get("Settings", "Name") != std::optional<std::string>("value"))
        std::abort();  // a value written is read back
    return 0;
}
