/*
 * Copies access-point records with their device configuration and works out the serial device path
 * to open. Every change of the configuration goes through SetDeviceConfig or ClearDeviceConfig,
 * which keep the block and its size in step.
 */
#include "patrol/AccessPointRecord.h"

#include <algorithm>
#include <cstring>

AccessPointRecord::AccessPointRecord() = default;

// The members first get their defaults, then the assignment replaces them.
AccessPointRecord::AccessPointRecord(const AccessPointRecord& other)
{
    *this = other;
}

AccessPointRecord& AccessPointRecord::operator=(const AccessPointRecord& other)
{
    if (this == &other)
        return *this;
    // The fields are listed by hand: one added to the class but not here would be missing from
    // every copy.
    Line = other.Line;
    DialType = other.DialType;
    CdAlwaysOn = other.CdAlwaysOn;
    Port = other.Port;
    Flow = other.Flow;
    BaudRate = other.BaudRate;
    ModemName = other.ModemName;
    Init1 = other.Init1;
    Init2 = other.Init2;
    Init3 = other.Init3;
    V42 = other.V42;
    MNP = other.MNP;
    Compress = other.Compress;
    NoCompress = other.NoCompress;
    TAPIPermanentLineID = other.TAPIPermanentLineID;
    // A size without a block (or the reverse) is no configuration at all.
    if (other.HasDeviceConfig())
        SetDeviceConfig(other.TAPIDeviceConfig.data(),
                        std::min<uint32_t>(other.TAPISizeDeviceConfig,
                                           uint32_t(other.TAPIDeviceConfig.size())));
    else
        ClearDeviceConfig();
    AreaCode = other.AreaCode;
    PhoneNumber = other.PhoneNumber;
    APName = other.APName;
    Route = other.Route;
    Enable = other.Enable;
    TelnetName = other.TelnetName;
    TelnetPort = other.TelnetPort;
    Script = other.Script;
    CountryName = other.CountryName;
    DisconnectAfterLogout = other.DisconnectAfterLogout;
    DialupName = other.DialupName;
    Strelline = other.Strelline;
    ShowRasNext = other.ShowRasNext;
    PortDevice = other.PortDevice;
    return *this;
}

AccessPointRecord::~AccessPointRecord() = default;

void AccessPointRecord::SetDeviceConfig(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size == 0) {
        ClearDeviceConfig();
        return;
    }
    // The extra byte is not counted in the size: 4 bytes of data give a block of 5 and a size of
    // 4. The new block is filled before the old one is replaced, so the data may lie in the
    // record's own block.
    std::vector<uint8_t> block(size_t(size) + 1, 0);
    std::memcpy(block.data(), data, size);
    TAPIDeviceConfig = std::move(block);
    TAPISizeDeviceConfig = size;
}

void AccessPointRecord::ClearDeviceConfig()
{
    TAPIDeviceConfig.clear();
    TAPIDeviceConfig.shrink_to_fit();
    TAPISizeDeviceConfig = 0;
}

std::string AccessPointRecord::GetSerialDevicePath() const
{
    // An unusable path is passed over and the port number decides instead: port 3 gives
    // /dev/ttyS2.
    if (!PortDevice.empty() && IsUsableSerialDevicePath(PortDevice))
        return PortDevice;
    if (Port < 1 || Port > MAX_COM_PORT)
        return {};
    return "/dev/ttyS" + std::to_string(Port - 1);
}

bool IsUsableSerialDevicePath(const std::string& path)
{
    if (path.size() < 2 || path.size() > 255 || path[0] != '/')
        return false;
    // Read as unsigned, bytes from 0x80 up pass; as signed values they would be negative and fail
    // the test for control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
