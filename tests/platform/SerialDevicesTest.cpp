// The serial devices the modem page offers: the machine's on-board, USB serial
// and USB modem devices in order of kind and number, then the stable by-id names.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/SerialDevices.h"

namespace {

TEST(SerialDevices, ListsEachKindByNumberThenTheStableNames)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("velumin-dev-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "serial" / "by-id");
    for (const char* name : {"ttyS10", "ttyS2", "ttyACM1", "ttyUSB0", "tty5", "ttySX", "console", "ttyS0"})
        std::ofstream(root / name).put('x');
    std::ofstream(root / "serial" / "by-id" / "usb-Modem_X-if00").put('x');
    const std::string r = root.string();
    const std::vector<std::string> expected = {r + "/ttyS0",   r + "/ttyS2",   r + "/ttyS10",
                                               r + "/ttyUSB0", r + "/ttyACM1", r + "/serial/by-id/usb-Modem_X-if00"};
    EXPECT_EQ(ListSerialDevices(r), expected);
    fs::remove_all(root);
    EXPECT_TRUE(ListSerialDevices(r).empty());
}

}  // namespace
