// The Win32 platform files on their own, without a serial port: the line
// settings the instrument needs, port names, error texts, the program's folder
// and the clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/program_dir.h"
#include "platform/win32_error_text.h"
#include "platform/win32_serial_port.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(Win32SerialPortSettings, ProtocolSettingsAre57600EightNoneOneWithoutFlowControlAndHalfSecondTimeouts) {
    Win32SerialPort port;
    Win32SerialPort::LineSettings line{};
    // The settings travel as a plain buffer, and Decode turns them back into named fields without
    // a port being opened. The checks below mean nothing if that fails, hence the assertion.
    ASSERT_TRUE(Win32SerialPort::Decode(port.ProtocolSettings(), line));
    const DCB& d = line.dcb;
    // This is the size of a DCB, which Windows expects in the structure's own length field.
    EXPECT_EQ(d.DCBlength, 28u);
    EXPECT_EQ(d.BaudRate, 57600u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    // Windows serial ports support binary mode only, so this flag has to be set.
    EXPECT_EQ(d.fBinary, 1u);
    EXPECT_EQ(d.fParity, 0u);
    EXPECT_EQ(d.fOutxCtsFlow, 0u);
    EXPECT_EQ(d.fOutxDsrFlow, 0u);
    EXPECT_EQ(d.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(d.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_EQ(d.fDsrSensitivity, 0u);
    EXPECT_EQ(d.fTXContinueOnXoff, 0u);
    EXPECT_EQ(d.fOutX, 0u);
    EXPECT_EQ(d.fInX, 0u);
    EXPECT_EQ(d.fErrorChar, 0u);
    EXPECT_EQ(d.fNull, 0u);
    EXPECT_EQ(d.fAbortOnError, 0u);
    EXPECT_EQ(d.XonLim, 0);
    EXPECT_EQ(d.XoffLim, 0);
    EXPECT_EQ(d.ErrorChar, 0);
    EXPECT_EQ(d.EofChar, 0);
    EXPECT_EQ(d.EvtChar, 0);
    // SetCommState refuses equal XON and XOFF characters even with XON/XOFF off.
    EXPECT_NE(d.XonChar, d.XoffChar);

    const COMMTIMEOUTS& t = line.timeouts;
    // Times are in milliseconds. A read may take the multiplier for each byte plus the constant:
    // 10 bytes get 10 * 500 + 500 = 5500. Once a byte has come, a gap of more than 500 before the
    // next ends the read early.
    EXPECT_EQ(t.ReadIntervalTimeout, 500u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 500u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 500u);
    // Writes have no gap limit, only the total: 4 bytes get 4 * 500 + 500 = 2500.
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 500u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 500u);
}

TEST(Win32SerialPortSettings, OnlyALineSettingsRecordDecodes) {
    Win32SerialPort::LineSettings line{};
    EXPECT_FALSE(Win32SerialPort::Decode({1, 2, 3}, line));
    Win32SerialPort port;
    // One element more than a real record is refused as well, so the size must match exactly and
    // not merely suffice.
    EXPECT_FALSE(Win32SerialPort::Decode(SerialPort::Settings(port.ProtocolSettings().size() + 1), line));
}

TEST(Win32PortNames, DevicePathIsTheDeviceNamespacePlusTheName) {
    struct Case {
        const char* name;
        const char* path;
    };
    for (const Case& c : {Case{"COM3", "\\\\.\\COM3"}, Case{"COM12", "\\\\.\\COM12"},
                          Case{"\\\\.\\COM4", "\\\\.\\COM4"}, Case{"", "\\\\.\\"}}) {
        EXPECT_EQ(DevicePathForPortName(c.name), c.path) << c.name;
    }
}

class Win32SerialPortOpen : public ::testing::Test {
protected:
    // A refused Open must leave the port as if never opened: no handle, shown as -1, and a Close
    // that still succeeds. The reason is compared with the system's own text for the code, so the
    // check holds in whatever language Windows runs.
    void ExpectRefused(const std::string& device, DWORD error) {
        EXPECT_FALSE(port.Open(device)) << device;
        EXPECT_EQ(port.LastErrorText(), Win32ErrorText(error)) << device;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Handle(), -1);
        EXPECT_TRUE(port.Close());
    }
    Win32SerialPort port;
};

TEST_F(Win32SerialPortOpen, MissingPortIsRefusedWithTheSystemText) {
    // This relies on the machine having no port numbered 199.
    ExpectRefused("\\\\.\\COM199", ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32SerialPortOpen, DevicesWithoutLineSettingsAreNoSerialPorts) {
    test::TempDir dir;
    const std::string file = (dir.path / "not-a-port.txt").string();
    // The unnamed stream closes at the end of this statement, so the file is no longer held when
    // Open tries it.
    std::ofstream(file) << "x";
    // The device namespace reaches disk files too: without the refusal, commands
    // written there would be taken as sent.
    EXPECT_FALSE(port.Open("\\\\.\\" + file));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.LastErrorText().empty());
    // NUL is a device that opens without trouble but has no line settings. Using the same port
    // object again also shows that one refusal does not spoil the next attempt.
    EXPECT_FALSE(port.Open("\\\\.\\NUL"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Handle(), -1);
}

TEST(Win32ErrorTexts, SystemTextsComeWithoutTheLineEndAndUnknownCodesByNumber) {
    const std::string text = Win32ErrorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(text.empty());
    // Windows ends its message texts with a line break, which would split a log line or a dialog
    // text.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text, Win32ErrorText(ERROR_FILE_NOT_FOUND));
    // Bit 29 is set in this code, and Windows reserves that bit for applications, so the system
    // has no text for it. The number is written in decimal: 0x2FFFFFFF is 805306367.
    EXPECT_EQ(Win32ErrorText(0x2FFFFFFFu), "System error 805306367");
}

TEST(Win32ProgramDir, FilesLieBesideTheProgramFile) {
    const std::string file = ProgramFile();
    const std::string dir = ProgramDir();
    // Without this, the subtraction in the next check would wrap round for a shorter path.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(file.size() - 4), ".exe");
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the path begins with the folder.
    EXPECT_EQ(file.rfind(dir, 0), 0u) << file << " is not in " << dir;
    // No separator may follow the folder part, so the file lies directly in it and not in a
    // subfolder.
    EXPECT_EQ(file.find_first_of("\\/", dir.size()), std::string::npos);
}

TEST(Win32Clock, NowIsTheLocalTimeOfTheCRuntime) {
    SystemClock clock;
    const std::time_t secs = std::time(nullptr);
    const std::tm local = *std::localtime(&secs);
    // The C runtime counts years from 1900 and months from 0: January 2027 arrives as 127 and 0.
    const TDateTime expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec, 0);
    // Seconds apart at most: the two readings are not taken at the same instant.
    EXPECT_LE(std::llabs(DateTimeToMilliseconds(clock.Now()) - DateTimeToMilliseconds(expected)), 5000);
}

// A reading's local time minus its offset is UTC, as Windows gives it, and the
// offset is the one the zone's rules give that local time.
TEST(Win32Clock, AReadingsLocalTimeMinusItsOffsetIsUtc) {
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    const ClockReading reading = SystemClock().Read();
    const TDateTime utcNow =
        EncodeDateTime(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds);
    // The offset is what local time is ahead of UTC: a wall time of 14:00 with an offset of 120
    // minutes gives 12:00.
    const std::int64_t readingAsUtc = DateTimeToMilliseconds(reading.wall) - reading.utcOffsetMinutes * 60000LL;
    EXPECT_LE(std::llabs(readingAsUtc - DateTimeToMilliseconds(utcNow)), 5000);
    EXPECT_EQ(reading.utcOffsetMinutes, UtcOffsetMinutesAt(reading.wall));
    // No time zone lies further from UTC than 14 hours, so a larger value would point to wrong
    // units or a wrong sign.
    EXPECT_LE(std::abs(reading.utcOffsetMinutes), 14 * 60);
}

}  // namespace
}  // namespace qv
