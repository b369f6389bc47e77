// Amounts in words. The currency words come from the company record or from the texts file; the number
// words are written group by group (units, thousands, millions, thousands of millions, billions).

#include "library/MontoEscrito.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/IniFile.h"

#include <QFileInfo>
#include <array>
#include <cmath>

namespace zelto {

// Writes an amount in Spanish words together with its currency. MontoALetras loads the currency
// words, splits the amount into whole units and cents and has CifraALetras spell the digits, which
// it does by cutting them into groups of three for palabrasGrupo. The currency words live in one
// record shared by all calls, so a load affects every later amount until the next one. This
// variable picks the section of the texts file they are read from.
std::int16_t gSmMoneda = 0;

namespace {

// The initial values also serve as defaults: a fresh object supplies the word for a missing key or
// a null column.
struct PalabrasMoneda
{
    QString unidad = QStringLiteral("PESO");
    QString unidades = QStringLiteral("PESOS");
    QString centavos = QStringLiteral("CENTAVOS");
    QString terminal = QStringLiteral("MCTE");
    // "$U" writes the cents in words; in another format the first U is replaced by the digits.
    QString formatoCentavo = QStringLiteral("$U");
};

// The words of the last load; a call that finds no source keeps them.
PalabrasMoneda &moneda()
{
    static PalabrasMoneda palabras;
    return palabras;
}

// The digit is the index in these tables; entry 0 is empty because a zero is not spoken.
const char *const kUnidades[10] = {"", "UN", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
const char *const kDecenas[10] = {"",          "DIEZ",    "VEINTE",  "TREINTA", "CUARENTA",
                                  "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char *const kCentenas[10] = {"",           "CIEN",        "DOSCIENTOS", "TRESCIENTOS", "CUATROCIENTOS",
                                   "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};
// Indexed by the units digit, so 15 is entry 5; ten itself comes from kDecenas.
const char *const kOnceADiecinueve[10] = {"",         "ONCE",      "DOCE",       "TRECE",     "CATORCE",
                                          "QUINCE",   "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

// Both constants state one limit, five groups of three digits: 1e15 is the first number with
// sixteen. Changing it means changing both, and the group array in CifraALetras.
constexpr int kMaxDigitos = 15;
constexpr long double kLimiteMonto = 1e15L;

QString palabra(const char *texto) { return QString::fromLatin1(texto); }

// One group of up to three digits, every word followed by a blank ("CIENTO  " keeps its two).
QString palabrasGrupo(int grupo)
{
    // The group must lie in 0 to 999, or the hundreds digit would index past its table. 0 gives an
    // empty string, and 215 splits into 2, 1, 5 and gives "DOSCIENTOS QUINCE ".
    const int h = grupo / 100, t = grupo / 10 % 10, u = grupo % 10;
    QString s;
    if (h == 1)
        s += (t == 0 && u == 0) ? QStringLiteral("CIEN ") : QStringLiteral("CIENTO  ");
    else if (h > 1)
        s += palabra(kCentenas[h]) + u' ';
    // The order of the tests matters: 23 is joined as "VEINTITRES " and 45 becomes "CUARENTA Y
    // CINCO " before the plain t >= 2 branch, which is left with round tens such as 20 or 50.
    if (t == 1)
        s += (u == 0 ? palabra(kDecenas[1]) : palabra(kOnceADiecinueve[u])) + u' ';
    else if (t == 2 && u > 0)
        s += QStringLiteral("VEINTI") + palabra(kUnidades[u]) + u' ';
    else if (t >= 3 && u > 0)
        s += palabra(kDecenas[t]) + QStringLiteral(" Y ") + palabra(kUnidades[u]) + u' ';
    else if (t >= 2)
        s += palabra(kDecenas[t]) + u' ';
    else if (u > 0)
        s += palabra(kUnidades[u]) + u' ';
    return s;
}

[[noreturn]] void montoFueraDeRango()
{
    throw EConvertError(QStringLiteral("El valor es demasiado grande para escribirlo en letras: "
                                       "debe ser menor que 1.000.000.000.000.000"));
}

// Declared ahead because CargarMoneda calls it; the body stands in the second unnamed namespace,
// which is the same one within this source.
void cargarDeEmpresa(int pInCodiEmpr, TDataSet *pDataset);

void cargarDeTextos()
{
    TIniFile ini(QStringLiteral("c:\\Zelto\\Version\\textos.ini"));
    if (!QFileInfo::exists(ini.FileName()))
        return;
    // Currency 1 uses the bare section MONTO; others append their number, so 0 reads MONTO0 and 2
    // reads MONTO2.
    const QString seccion =
        gSmMoneda == 1 ? QStringLiteral("MONTO") : QStringLiteral("MONTO") + QString::number(gSmMoneda);
    // Missing keys fall back to the built-in words, not to those of the previous load, so that two
    // currencies are not mixed.
    const PalabrasMoneda omision;
    PalabrasMoneda &m = moneda();
    m.unidad = ini.ReadString(seccion, QStringLiteral("unidad"), omision.unidad);
    m.unidades = ini.ReadString(seccion, QStringLiteral("unidades"), omision.unidades);
    m.centavos = ini.ReadString(seccion, QStringLiteral("Centavos"), omision.centavos);
    m.terminal = ini.ReadString(seccion, QStringLiteral("terminal"), omision.terminal);
    m.formatoCentavo = ini.ReadString(seccion, QStringLiteral("formato_centavo"), omision.formatoCentavo);
}

} // namespace

// The caller is not told which source was used. Since cargarDeEmpresa assigns the shared record as
// its last step, a failure there leaves nothing half changed.
void CargarMoneda(int pInCodiEmpr, TDataSet *pDataset)
{
    try {
        cargarDeEmpresa(pInCodiEmpr, pDataset);
    } catch (const std::exception &) {
        // The company record is optional: any failure falls back to the texts file.
        cargarDeTextos();
    }
}

// Takes plain digits, without sign or separators. Empty or all-zero input gives an empty string;
// other results end in a blank, so callers append the next word directly.
QString CifraALetras(const QString &pStCifra)
{
    for (const QChar c : pStCifra) {
        if (c < u'0' || c > u'9')
            throw EConvertError(QStringLiteral("'%1' no es una cifra válida para escribir en letras").arg(pStCifra));
    }
    QString cifra = pStCifra;
    // Leading zeros go before the length check, so padding does not count towards the limit and
    // the later size > 6 test reflects the real magnitude.
    while (cifra.startsWith(u'0'))
        cifra.remove(0, 1);
    if (cifra.size() > kMaxDigitos)
        montoFueraDeRango();
    if (cifra.isEmpty())
        return QString();

    // Groups of three digits from the right: [0] units, [1] thousands, [2] millions,
    // [3] thousands of millions, [4] billions.
    std::array<int, 5> g {};
    // For "1234567" the slices are 567, 234 and 1; at i = 3 the end falls to -2 and the loop
    // stops, leaving the higher groups at 0.
    for (int i = 0; i < 5; ++i) {
        const int fin = int(cifra.size()) - 3 * i;
        if (fin <= 0)
            break;
        const int inicio = std::max(0, fin - 3);
        g[i] = cifra.mid(inicio, fin - inicio).toInt();
    }
    QString s;
    if (g[4] > 0)
        s += palabrasGrupo(g[4]) + (g[4] == 1 ? QStringLiteral("BILLON ") : QStringLiteral("BILLONES "));
    if (g[3] > 0)
        s += palabrasGrupo(g[3]) + QStringLiteral("MIL MILLONES ");
    if (g[2] > 0)
        s += palabrasGrupo(g[2]) + (g[2] == 1 ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES "));
    // "UN MILLON DE", "TRES MIL MILLONES DE": nothing follows the millions word.
    if (cifra.size() > 6 && g[1] == 0 && g[0] == 0)
        s += QStringLiteral("DE ");
    if (g[1] > 0)
        s += palabrasGrupo(g[1]) + QStringLiteral("MIL ");
    s += palabrasGrupo(g[0]);
    return s;
}

// With the default words, 1234.5 gives "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA
// CENTAVOS  MCTE *****".
QString MontoALetras(double pExValor)
{
    // With no dataset the company load throws at once, so the words come from the texts file; if
    // that is absent, those of the last load stay.
    CargarMoneda(0, nullptr);
    const PalabrasMoneda &m = moneda();
    // NaN would pass the zero and limit comparisons below, as they are all false for it, and reach
    // the integer cast.
    if (!std::isfinite(pExValor))
        throw EConvertError(QStringLiteral("El valor no es un número que se pueda escribir en letras"));
    const QString cero = QStringLiteral("CERO ") + m.unidades + u' ' + m.terminal;
    if (pExValor == 0)
        return cero;

    const QString signo = pExValor < 0 ? QStringLiteral("MENOS ") : QString();
    const long double monto = std::fabs(static_cast<long double>(pExValor));
    // Checked before the cast so that the value is known to fit in 64 bits.
    if (monto >= kLimiteMonto)
        montoFueraDeRango();
    auto entero = static_cast<std::int64_t>(std::trunc(monto));
    auto centavos = static_cast<std::int64_t>(gnlibre::RedondearAlPar((monto - entero) * 100));
    // 0.999 is one unit, not 100 cents; a value that rounds to nothing reads as zero.
    if (centavos >= 100) {
        // The carry comes before the unit word is chosen, so 0.999 takes the singular; it is also
        // why the limit is tested again below.
        ++entero;
        centavos -= 100;
    }
    if (entero >= static_cast<std::int64_t>(kLimiteMonto))
        montoFueraDeRango();
    // Returning here also drops the sign: -0.001 reads as plain zero, without MENOS.
    if (entero == 0 && centavos == 0)
        return cero;

    const QString palabrasEntero = entero > 0 ? CifraALetras(QString::number(entero)) : QString();
    const QString unidad = entero == 1 ? m.unidad : m.unidades;
    QString parteCentavos;
    if (centavos > 0) {
        const QString numero = QString::number(centavos);
        // Tested before the general case because "$U" contains a U itself.
        if (m.formatoCentavo == QLatin1String("$U")) {
            parteCentavos = QStringLiteral("CON ") + CifraALetras(numero) + m.centavos + u' ';
        } else if (const int u = int(m.formatoCentavo.indexOf(u'U')); u >= 0) {
            QString formato = m.formatoCentavo;
            // Only the first U is replaced: "U/100" with 50 cents gives "CON 50/100 ". The digits
            // are not padded, so 5 cents put in a single 5.
            formato.replace(u, 1, numero);
            parteCentavos = QStringLiteral("CON ") + formato + u' ' + m.centavos + u' ';
        } else {
            parteCentavos = QStringLiteral("CON ") + numero + m.centavos + u' ';
        }
    }
    return signo + palabrasEntero + unidad + u' ' + parteCentavos + u' ' + m.terminal + QStringLiteral(" *****");
}

namespace {

// The caller's dataset is closed, given a new statement and left open on the company's row.
void cargarDeEmpresa(int pInCodiEmpr, TDataSet *pDataset)
{
    if (!pDataset)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    pDataset->Close();
    // The company code is a number written in decimal: nothing typed reaches the statement.
    const QString sentencia =
        QStringLiteral("SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM GN_EMPRE WHERE COD_EMPR = ") +
        QString::number(pInCodiEmpr);
    // A dataset of neither type keeps its own statement and is opened with that.
    if (auto *cliente = qobject_cast<TClientDataSet *>(pDataset))
        cliente->SetCommandText(sentencia);
    else if (auto *consulta = qobject_cast<SQuery *>(pDataset))
        consulta->SetSQL(sentencia);
    pDataset->Open();

    // A missing column throws, which sends CargarMoneda to the texts file; a null value merely
    // takes the default for that word.
    const auto leer = [pDataset](const char *columna, const QString &omision) {
        const TField *campo = pDataset->FindField(QString::fromLatin1(columna));
        if (!campo)
            throw Exception(QStringLiteral("Campo No Asignado"));
        return campo->IsNull() ? omision : campo->GetAsString();
    };
    const PalabrasMoneda omision;
    // Read into a local first, so that an exception on any column leaves the shared words as they
    // were.
    PalabrasMoneda leidas;
    leidas.unidad = leer("UNI_DADE", omision.unidad);
    leidas.unidades = leer("UNI_DADS", omision.unidades);
    leidas.centavos = leer("CEN_TAVO", omision.centavos);
    leidas.terminal = leer("TER_MINA", omision.terminal);
    leidas.formatoCentavo = leer("FOR_CTVO", omision.formatoCentavo);
    moneda() = leidas;
}

} // namespace

} // namespace zelto
