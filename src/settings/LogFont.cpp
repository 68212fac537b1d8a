/*
 * Converts between the 60-byte font record and QFont by reading and writing fields at fixed byte
 * offsets. Sizes pass through the screen's DPI, so both directions must use the same ScreenDpi.
 */
#include "settings/LogFont.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "platform/Codepage.h"

namespace {

// Byte offsets into the record; the face name's 32 bytes from 28 end it at 60.
constexpr size_t kHeight = 0;
constexpr size_t kWeight = 16;
constexpr size_t kItalic = 20;
constexpr size_t kUnderline = 21;
constexpr size_t kCharset = 23;
constexpr size_t kPitch = 27;
constexpr size_t kFace = 28;
constexpr size_t kFaceBytes = 32;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;

int ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInchY()) : 96;
}

// Integers are little-endian, lowest byte first, whatever the host's order: bytes F0 FF FF FF give
// -16.
int32_t ReadInt(const LogFontBytes& b, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(b[at + i]) << (8 * i);
    return int32_t(v);
}

void WriteInt(LogFontBytes& b, size_t at, int32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

}  // namespace

QFont FontFromLogFont(const LogFontBytes& bytes)
{
    // The extra byte ends the name even when all 32 bytes are used.
    char face[kFaceBytes + 1] = {};
    std::memcpy(face, bytes.data() + kFace, kFaceBytes);
    QFont font(QString::fromStdString(Cp932ToUtf8(face)));
    // The sign is dropped: -16 at 96 DPI gives 16 * 72 / 96 = 12 points. Height 0 keeps Qt's
    // default size.
    const int32_t height = ReadInt(bytes, kHeight);
    if (height != 0)
        font.setPointSizeF(std::abs(height) * 72.0 / ScreenDpi());
    const int32_t weight = ReadInt(bytes, kWeight);
    font.setBold(weight >= 600);
    font.setItalic(bytes[kItalic] != 0);
    font.setUnderline(bytes[kUnderline] != 0);
    if ((bytes[kPitch] & 3) == kFixedPitch)
        font.setStyleHint(QFont::Monospace);
    return font;
}

uint8_t CharsetOfLogFont(const LogFontBytes& bytes)
{
    return bytes[kCharset];
}

LogFontBytes LogFontFromFont(const QFont& font, uint8_t charset, bool fixedPitch)
{
    LogFontBytes b{};
    // A font sized in pixels reports -1 points, so QFontInfo supplies the size.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    // Adding 0.5 rounds to the nearest pixel: 12 points at 96 DPI give -16.
    WriteInt(b, kHeight, -int32_t(points * ScreenDpi() / 72.0 + 0.5));
    WriteInt(b, kWeight, font.bold() ? 700 : 400);
    b[kItalic] = font.italic() ? 1 : 0;
    b[kUnderline] = font.underline() ? 1 : 0;
    b[kCharset] = charset;
    b[kPitch] = fixedPitch ? kFixedPitch : kVariablePitch;
    const std::string face = Utf8ToCp932(font.family().toStdString());
    // At most 31 bytes are copied, so the zeroed record keeps a terminator.
    std::memcpy(b.data() + kFace, face.data(), std::min(face.size(), kFaceBytes - 1));
    return b;
}

LogFontBytes MakeLogFont(const char* faceUtf8, int points, uint8_t charset, bool fixedPitch)
{
    QFont font(QString::fromUtf8(faceUtf8));
    font.setPointSize(points);
    return LogFontFromFont(font, charset, fixedPitch);
}
