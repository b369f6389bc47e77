/*
 * Converts colours between QColor, the forms' integer with red in the lowest byte, and text. Both
 * text directions share one name table, searched before the number form is tried.
 */
#include "platform/ui/Colors.h"

#include <QPair>

namespace zelto {

QColor clInfoBk() { return QColor(0xFF, 0xFF, 0xE1); }

namespace {
const QPair<const char *, QRgb> kNamed[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x800000}, {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},  {"clPurple", 0x800080}, {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},   {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF}, {"clWhite", 0xFFFFFF},
    {"clInfoBk", 0xFFFFE1}, {"clBtnFace", 0xF0F0F0},
};
} // namespace

// Alpha is not carried. Red 0x12, green 0x34 and blue 0xAB give 0x00AB3412.
int ColorToInt(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QColor IntToColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

QString ColorToString(const QColor &color)
{
    // The table is in red-green-blue order without alpha, so the mask drops the colour's alpha
    // before comparing.
    for (const auto &[name, rgb] : kNamed)
        if ((color.rgb() & 0xFFFFFF) == rgb)
            return QString::fromLatin1(name);
    return QStringLiteral("$%1").arg(uint(ColorToInt(color)), 8, 16, QLatin1Char('0')).toUpper();
}

QColor StringToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const auto &[name, rgb] : kNamed)
        if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QColor(rgb);
    bool ok = false;
    // Eight hexadecimal digits can exceed a signed int, hence toUInt. "$00E1FFFF" gives red FF,
    // green FF, blue E1.
    const int v = t.startsWith('$') ? int(t.mid(1).toUInt(&ok, 16)) : t.toInt(&ok);
    return ok ? IntToColor(v) : QColor();
}

} // namespace zelto
