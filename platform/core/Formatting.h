#pragma once
// Delphi-style text conversions and formatting, driven by the session's format settings.
// Formatting.cpp holds the settings and the texts, FormattingNumbers.cpp the numbers and
// FormattingDates.cpp the dates.

#include "platform/core/DateTime.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace zelto {

class Variant;

//! The session's regional settings. One instance, `FormatSettings()`, read by every conversion.
struct TFormatSettings
{
    //! The user's date format: how dates are shown and typed on screen and on paper.
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    //! How the server's engine reads date literals (the login answers it); only SQL text is built with it.
    QString SqlDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QStringList ShortMonthNames;   //!< 12 names, Spanish by default
    QStringList LongMonthNames;
    QStringList ShortDayNames;     //!< 7 names, Sunday first
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    TFormatSettings();
};

//! The settings in force for this process (the session's). Change them through this reference.
TFormatSettings &FormatSettings();

//! RAII: restores the format settings on scope exit (tests and temporary changes).
class FormatSettingsGuard
{
public:
    FormatSettingsGuard() : m_saved(FormatSettings()) {}
    ~FormatSettingsGuard() { FormatSettings() = m_saved; }
    FormatSettingsGuard(const FormatSettingsGuard &) = delete;
    FormatSettingsGuard &operator=(const FormatSettingsGuard &) = delete;

private:
    TFormatSettings m_saved;
};

// ---- Numbers --------------------------------------------------------------------------------------

//! Delphi's FormatFloat: sections split by ";" (positive;negative;zero), "0" digit, "#" optional digit,
//! "." decimal point, "," thousands, "E+"/"E-" exponent, quoted literals. Half-way values round away
//! from zero on the decimal value as written with 15 significant digits.
QString FormatFloat(const QString &format, double value);
//! The program's one way of writing a number for a reader where no display format of its own is set
//! (totals, counts, cube cells, graph axes, messages): the session's thousands and decimal separators,
//! a digit before the decimal point, and `decimales` decimals (so zero with two is "0.00").
QString TextoNumero(double value, int decimales);
//! The Qt locale whose separators are the session's, for widgets that write numbers themselves.
QLocale LocaleNumeros();
//! Delphi's FloatToStr: general format, 15 significant digits, the session's decimal separator.
QString FloatToStr(double value);
QString IntToStr(std::int64_t value);
//! Fails with EConvertError "'%s' no es un valor entero válido".
int StrToInt(const QString &text);
std::int64_t StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int def);
bool TryStrToInt(const QString &text, int &value);
//! Reads a number with the session's decimal separator (thousands separators are not accepted);
//! blanks around are allowed. Fails with EConvertError "'%s' no es un valor de punto flotante válido".
double StrToFloat(const QString &text);
bool TryStrToFloat(const QString &text, double &value);
double StrToFloatDef(const QString &text, double def);

//! Delphi's Format with %d %u %s %f %n %e %g %x %m %% and flags "-", width, ".precision", "*".
//! Fails with EConvertError "Formato '%s' inválido o incompatible con el argumento" on a mismatch.
QString Format(const QString &format, const QVector<Variant> &args);

// ---- Dates ----------------------------------------------------------------------------------------

//! Delphi's FormatDateTime: d dd ddd dddd ddddd(short date) m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
//! am/pm a/p ampm, "/" and ":" as the session's separators, "c", quoted literals; letters are
//! case-insensitive. "m" after "h" or "hh" means minutes, as in Delphi.
QString FormatDateTime(const QString &format, TDateTime value);
QString DateToStr(TDateTime value);       //!< short date format
QString DateTimeToStr(TDateTime value);   //!< short date, and the time when it is not midnight
QString TimeToStr(TDateTime value);
//! Reads a date in the order of the session's short date format (day, month, year as it puts them),
//! with the date separator; a two-digit year uses the century window. Fails with EConvertError
//! "'%s' no es una fecha válida (dd/mm/aaaa)", naming the user's format.
TDateTime StrToDate(const QString &text);
bool TryStrToDate(const QString &text, TDateTime &value);
//! A date optionally followed by a time "h:n[:s]" (24 hours, or with am/pm).
//! Fails with EConvertError "'%s' no es una fecha y hora válida (dd/mm/aaaa)".
TDateTime StrToDateTime(const QString &text);
bool TryStrToDateTime(const QString &text, TDateTime &value);

// ---- The user's forms and the server's ----------------------------------------------------------

//! The user's date format ("dd/MM/yyyy"): every date on screen, in exports and reports is written and read in it.
QString FormatoFechaUsuario();
//! The user's date format as a clerk reads it in a message ("dd/mm/aaaa").
QString FormatoFechaUsuarioTexto();
//! The date (and, with `conHora`, its time) as a quoted SQL literal in the form the server's engine reads
//! (`SqlDateFormat`), whatever the user's format.
QString LiteralFechaSql(TDateTime value, bool conHora = false);
//! The date part of a date-time as the server's engine reads it, unquoted.
QString TextoFechaSql(TDateTime value);
//! Reads a date, optionally followed by a time "hh:mm[:ss]", written in the server's form (`SqlDateFormat`).
bool TryLeerFechaSql(const QString &text, TDateTime &value);
//! Reads a date typed by the user: the user's format, or the server's form (saved queries keep it).
bool TryLeerFechaUsuario(const QString &text, TDateTime &value);
//! Reads a number typed by the user: the session's decimal separator, and also "," or "." as the decimal
//! point where that cannot be a thousands mark (it appears once and is not followed by exactly three
//! digits). Thousands marks are not accepted.
bool TryLeerNumeroUsuario(const QString &text, double &value);

// ---- Texts ----------------------------------------------------------------------------------------

//! Single quotes around, inner quotes doubled.
QString QuotedStr(const QString &text);
//! The inverse (Delphi's AnsiExtractQuotedStr): `pos` is at an opening quote character; answers the text up to
//! the matching quote with doubled quotes made single and leaves `pos` after it. None, with `pos` unchanged,
//! when the text ends before the closing quote or `pos` is not inside the text.
std::optional<QString> ExtractQuotedStr(const QString &text, qsizetype &pos);
//! Delphi's Trim family: blanks and control characters (code <= 32).
QString Trim(const QString &text);
QString TrimLeft(const QString &text);
QString TrimRight(const QString &text);

} // namespace zelto
