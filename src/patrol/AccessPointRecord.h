#pragma once
// One way of reaching the host: the line kind with everything needed to dial or
// connect and to pass the network in front of the service. Texts are Shift-JIS.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t LINE_TAPI = 0;
inline constexpr int32_t LINE_COMPORT = 1;
inline constexpr int32_t LINE_TELNET = 2;

inline constexpr int32_t DIAL_TONE = 0;
inline constexpr int32_t DIAL_PULSE = 1;
inline constexpr int32_t DIAL_ISDN = 2;

inline constexpr int32_t FLOW_RTSCTS = 1;
inline constexpr int32_t FLOW_XONXOFF = 2;

// The modem model that MODEMDAT.INI lists under key "0": not a known model, so the
// access point's own command strings are used.
inline constexpr const char* MODEM_NAME_OTHERS = "Others";
inline constexpr const char* DEFAULT_INIT1 = "ATZ";
inline constexpr const char* DEFAULT_INIT2 = "ATE1Q0V1&C1&D2&S1S0=0";
inline constexpr const char* DEFAULT_INIT3 = "AT";
// The service's public telnet host.
inline constexpr const char* DEFAULT_TELNET_NAME = "telnet.kavex-serve.example";
inline constexpr const char* DEFAULT_TELNET_PORT = "telnet";
// "日本 (81)" in Shift-JIS: the country as the telephony country list shows it.
inline constexpr const char* DEFAULT_COUNTRY_NAME = "\x93\xFA\x96\x7B (81)";
// Routes: the network in front of the service, which decides the login's first
// step. ROUTE_ONLINE is never stored: the connect step sets it on a patrol's copy
// when the line was already open.
inline constexpr int32_t ROUTE_ROAD1 = 0;
inline constexpr int32_t ROUTE_ROAD2 = 1;
inline constexpr int32_t ROUTE_ROAD3 = 2;
inline constexpr int32_t ROUTE_ROAD7 = 3;
inline constexpr int32_t ROUTE_CIS = 4;
inline constexpr int32_t ROUTE_TELNET = 5;
inline constexpr int32_t ROUTE_MODEM_SCRIPT = 6;
inline constexpr int32_t ROUTE_TELNET_SCRIPT = 7;
inline constexpr int32_t ROUTE_ONLINE = 8;
inline constexpr int32_t DEFAULT_ROUTE = ROUTE_ROAD7;
inline constexpr int32_t DEFAULT_BAUD_RATE = 38400;

// COM port numbers the pages offer; 0 means that none was chosen.
inline constexpr int32_t MAX_COM_PORT = 9;

class AccessPointRecord {
public:
    AccessPointRecord();
    // Duplicates the device configuration, so that a patrol's copy never shares
    // the block with the record that the settings pages edit.
    AccessPointRecord(const AccessPointRecord& other);
    AccessPointRecord& operator=(const AccessPointRecord& other);
    ~AccessPointRecord();

    bool HasDeviceConfig() const { return TAPISizeDeviceConfig > 0 && !TAPIDeviceConfig.empty(); }
    // Keeps size + 1 bytes (the last one 0), as the telephony calls expect; a
    // null block or size 0 leaves the record without a configuration.
    void SetDeviceConfig(const uint8_t* data, uint32_t size);
    void ClearDeviceConfig();

    // The serial device that "Port" stands for: PortDevice when it is set and
    // usable, else /dev/ttyS{Port-1} for ports 1 to 9; empty when no port is chosen.
    std::string GetSerialDevicePath() const;

    int32_t Line = LINE_TAPI;
    int32_t DialType = DIAL_TONE;
    int32_t CdAlwaysOn = 0;
    int32_t Port = 0;
    int32_t Flow = FLOW_RTSCTS;
    int32_t BaudRate = DEFAULT_BAUD_RATE;
    std::string ModemName = MODEM_NAME_OTHERS;
    std::string Init1 = DEFAULT_INIT1;
    std::string Init2 = DEFAULT_INIT2;
    std::string Init3 = DEFAULT_INIT3;
    std::string V42;
    std::string MNP;
    std::string Compress;
    std::string NoCompress;
    uint32_t TAPIPermanentLineID = 0;
    uint32_t TAPISizeDeviceConfig = 0;
    std::vector<uint8_t> TAPIDeviceConfig;  // TAPISizeDeviceConfig + 1 bytes, or empty
    std::string AreaCode;
    std::string PhoneNumber;
    std::string APName;
    int32_t Route = DEFAULT_ROUTE;
    int32_t Enable = 1;
    std::string TelnetName = DEFAULT_TELNET_NAME;
    std::string TelnetPort = DEFAULT_TELNET_PORT;
    std::string Script;  // may hold network login secrets: never logged
    std::string CountryName = DEFAULT_COUNTRY_NAME;
    int32_t DisconnectAfterLogout = 1;
    std::string DialupName;
    int32_t Strelline = 0;
    int32_t ShowRasNext = 0;
    // Device path that serves "Port" on this machine (a USB modem, or a
    // pseudo-terminal in tests); empty means the default for the port number.
    std::string PortDevice;
};

// A device path from the profile is used only when it is absolute and plain.
bool IsUsableSerialDevicePath(const std::string& path);
