#include "framework/Ugnnorma.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/io/IniFile.h"

#include <QRegularExpression>

namespace zelto {

// ---- Launch and session values --------------------------------------------------------------------

TCargaMaestro &CargaMaestro()
{
    // Built on the first call, so the order in which source files initialise their globals does
    // not matter. Callers get a reference to the one shared object, and writing through it changes
    // the launch values for everyone.
    static TCargaMaestro carga;
    return carga;
}

void EstablecerCargaMaestro(const TCargaMaestro &carga)
{
    // gStPermiso and gStCondiciones are copies taken here. A later change made directly through
    // CargaMaestro() does not reach them, so new launch values have to come in by this function.
    CargaMaestro() = carga;
    gStPermiso = carga.Permisos;
    gStCondiciones = carga.Condiciones;
}

// The starting values here match what RestablecerSesionMaestro puts back. A global added to this
// list needs a line there as well, or its value outlives the session.
QString gStCodiProg;
QString gStCodiUsua;
QString gStUsuaWindows;
QString gStClaveUsua;
QString gStPermiso;
int gSmPosTipo = 0;
QString gStCodiEmprSesion;
QString gStCodiEmprLanzamiento;
QString gStTipoUsua;
bool gBoAuditor = false;
QString gStPermModificar;
QString gStPermAdicionar;
QString gStPermEliminar;
QString gStPermConsultar;
QString gStPermImprimir;
QString gStIPLocal;
QString gStCondiciones;
bool gBoCondicionInicial = false;
QStringList gLsVariablesFlags;
QString gStSqlBase;
bool gBoCambioColorGrilla = false;
QVector<Variant> gArRegistroCopia;

void RestablecerSesionMaestro()
{
    TCargaMaestro &carga = CargaMaestro();
    // The password's characters are overwritten with blanks before the string is dropped. After
    // the assignment below, fill would only meet an empty string, so the order matters; the same
    // goes for gStClaveUsua.
    carga.Clave.fill(QLatin1Char(' '));
    carga = TCargaMaestro();
    gStClaveUsua.fill(QLatin1Char(' '));
    gStCodiProg.clear();
    gStCodiUsua.clear();
    gStUsuaWindows.clear();
    gStClaveUsua.clear();
    gStPermiso.clear();
    gSmPosTipo = 0;
    gStCodiEmprSesion.clear();
    gStCodiEmprLanzamiento.clear();
    gStTipoUsua.clear();
    gBoAuditor = false;
    gStPermModificar.clear();
    gStPermAdicionar.clear();
    gStPermEliminar.clear();
    gStPermConsultar.clear();
    gStPermImprimir.clear();
    gStIPLocal.clear();
    gStCondiciones.clear();
    gBoCondicionInicial = false;
    gLsVariablesFlags.clear();
    gStSqlBase.clear();
    gBoCambioColorGrilla = false;
    gArRegistroCopia.clear();
}

// ---- Permissions ----------------------------------------------------------------------------------

int PosicionTipoUsuario(const QString &permiso)
{
    // The order of the letters decides, not their place in the text: in "DSC" the C at index 2 is
    // found first and the result is 3, although a D stands at index 0. The search is
    // case-sensitive.
    for (QChar letra : {QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('A')}) {
        const int pos = permiso.indexOf(letra);
        if (pos >= 0)
            return pos + 1;
    }
    return 0;
}

TPermisos DecodificarPermisosTexto(const QString &permiso, int posTipo)
{
    TPermisos r;
    // Position 0, the "no type letter" result of PosicionTipoUsuario, leaves here with the default
    // TPermisos, in which the nine letters are "N".
    if (posTipo < 1 || posTipo > permiso.size())
        return r;
    const QString tipo = permiso.mid(posTipo - 1, 1);
    // Letter k stands k places after the type letter. Past the end of the text mid gives an empty
    // string: "CSN" at position 1 yields P1 "S", P2 "N" and P3 to P9 empty. EfectoPermisos takes
    // an empty letter neither as denied nor as granted.
    const auto letra = [&](int k) { return permiso.mid(posTipo - 1 + k, 1); };
    const QString si = QStringLiteral("S");
    const QString no = QStringLiteral("N");
    if (tipo == QLatin1String("C")) {
        for (int k = 1; k <= 9; ++k)
            r[k] = letra(k);
    } else if (tipo == QLatin1String("A")) {
        // P6 to P9 are not touched, so they keep the default "N" and group operations stay off.
        r[1] = r[2] = r[3] = no;
        r[4] = r[5] = si;
        r.Auditor = true;
    } else if (tipo == QLatin1String("D")) {
        for (int k = 1; k <= 5; ++k)
            r[k] = si;
        // The group letters keep their usual offsets, so the five places after the D must be
        // present in the text even though their content is ignored.
        for (int k = 6; k <= 9; ++k)
            r[k] = letra(k);
    }
    return r;
}

TEfectoPermisos EfectoPermisos(const TPermisos &permisos)
{
    TEfectoPermisos e;
    e.Efectivos = permisos;
    TPermisos &p = e.Efectivos;
    // The two tests are not opposites, because an empty letter fails both. Restrictions therefore
    // need an explicit "N" and group rights an explicit "S". Both read the effective letters
    // through p, so they see the changes made below.
    const auto negado = [&](int k) { return p[k] == QLatin1String("N"); };
    const auto permitido = [&](int k) { return p[k] == QLatin1String("S"); };
    // This has to run before the other tests, since it rewrites letters they read. With P4 "N" and
    // P1 "S", P1 becomes "N" and the edit button is hidden too; P5 likewise turns printing off.
    if (negado(4)) {
        e.OcultarNavegacion = true;
        p[1] = p[5] = QStringLiteral("N");
        e.DeshabilitarQbe = true;
    }
    if (negado(1)) {
        e.SinAutoEdit = true;
        e.OcultarEditar = true;
    }
    e.OcultarInsertar = negado(2);
    e.OcultarEliminar = negado(3);
    e.DeshabilitarImpresion = negado(5);
    // P1 may have been forced to "N" above, so denied browsing plus "N" in P2 and P3 is enough for
    // read-only.
    e.SoloLectura = negado(1) && negado(2) && negado(3);
    e.BorradoGrupoRegistro = permitido(8);
    e.BorradoGrupoGeneral = permitido(9);
    e.BorradoGrupo = e.BorradoGrupoRegistro || e.BorradoGrupoGeneral;
    e.ActualizacionGrupoRegistro = permitido(6);
    e.ActualizacionGrupoGeneral = permitido(7);
    e.ActualizacionGrupo = e.ActualizacionGrupoRegistro || e.ActualizacionGrupoGeneral;
    return e;
}

// ---- Login arrays -----------------------------------------------------------------------------------

Variant ConstruirLoginRequest(const QString &sesion, const QString &usuario, const QString &clave,
                              const QString &tipo, const QString &empresa, const QString &programa,
                              const QString &ip, const QString &protocolo)
{
    // The company travels as an integer while the other elements stay text. Converting it first
    // means that a bad company code stops the request before the array is built.
    const int codigoEmpresa = StrToInt(empresa);
    return Variant(QVector<Variant>{sesion, usuario, clave, tipo, codigoEmpresa, programa, ip, protocolo});
}

TLoginResult LeerLoginResult(const Variant &resultado)
{
    // A high bound of 13 means fourteen elements, 0 to 13, the least that the unconditional reads
    // below need. Element 5 is not read.
    if (!resultado.IsArray() || resultado.ArrayHighBound() < 13)
        throw EDatabaseError(QStringLiteral("La respuesta de inicio de sesión del servidor no tiene los elementos esperados."));
    TLoginResult r;
    const auto texto = [&](int i) { return resultado[i].DisplayText(); };
    // A null element counts as false and is never passed to ToBool.
    const auto logico = [&](int i) { return !resultado[i].IsClear() && resultado[i].ToBool(); };
    r.Motor = texto(0);
    r.Base = texto(1);
    r.Servidor = texto(2);
    r.MensajeBloqueo = texto(3);
    r.Bloqueado = logico(4);
    r.TienePermisoEmpresas = logico(6);
    r.Codigos = texto(7);
    r.Nombres = texto(8);
    r.SvrVersion = texto(9);
    r.SvrDate = texto(10);
    r.Permiso = texto(11);
    r.Elemento12 = resultado[12].IsClear() ? 0 : resultado[12].ToInt();
    r.FormatoFecha = texto(13);
    // The bound is checked before the index, so a shorter reply keeps the default of one thread.
    if (resultado.ArrayHighBound() > 13 && !resultado[14].IsClear())
        r.CantHilos = resultado[14].ToInt();
    if (r.CantHilos == 0)
        r.CantHilos = 1;
    if (resultado.ArrayHighBound() > 14)
        r.Traza = logico(15);
    return r;
}

QVector<QPair<QString, QString>> ParesEmpresas(const QString &codigos, const QString &nombres)
{
    QVector<QPair<QString, QString>> pares;
    // Splitting an empty text would still give one empty piece, and so a pair without a code.
    if (codigos.trimmed().isEmpty())
        return pares;
    const QStringList c = codigos.split(QLatin1Char(','));
    const QStringList n = nombres.split(QLatin1Char(','));
    // Codes are trimmed but names stay as received. Codes "1, 2" with names "A" give ("1", "A")
    // and ("2", ""); surplus names are ignored.
    for (int i = 0; i < c.size(); ++i)
        pares.append({c[i].trimmed(), i < n.size() ? n[i] : QString()});
    return pares;
}

// ---- Status line ----------------------------------------------------------------------------------

QString TextoLineaEstado(const QString &motor, const QString &base, const QString &servidor,
                         const QString &protocolo)
{
    QString texto = QStringLiteral("    Motor :") + motor;
    if (motor == QLatin1String("ORA"))
        texto += QStringLiteral("  Base :") + QStringLiteral("  Servidor : ") + base;
    else
        texto += QStringLiteral("  Base :") + base + QStringLiteral("  Servidor : ") + servidor;
    return texto + QStringLiteral("     Protocolo: ") + protocolo;
}

QString ServidorLineaEstado(const QString &servidorRespondido, const TCargaMaestro &carga)
{
    // Over the network the server's own name for its database ("LOCAL": beside it) tells the clerk
    // nothing: the line names the application server the program reached.
    const bool enRed = carga.Protocolo.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) != 0
                       && !carga.Servidor.trimmed().isEmpty();
    if (enRed && (servidorRespondido.trimmed().isEmpty()
                  || servidorRespondido.trimmed().compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0))
        return carga.Servidor.trimmed();
    return servidorRespondido;
}

QColor ColorMotor(const QString &motor, bool traza)
{
    // Trace mode is tested first, so its yellow hides the engine's own colour.
    if (traza)
        return QColor(0xFF, 0xFF, 0x06);
    if (motor == QLatin1String("ORA"))
        return QColor(0xFF, 0x00, 0x00);
    if (motor == QLatin1String("MSSQL"))
        return QColor(0x00, 0x00, 0xFF);
    if (motor == QLatin1String("PG"))
        return QColor(0x00, 0x80, 0x00);
    return QColor();
}

// ---- Alias and launch conditions -----------------------------------------------------------------

QString AliasTablaMaestra(const QString &commandText, const QString &mainTable)
{
    // Both texts are upper-cased for the comparison, so the alias is also returned in upper case.
    // For table "empl" and "select * from empl e, carg c where ..." the list is "EMPL E, CARG C"
    // and the result is "E".
    const QString tabla = mainTable.trimmed().toUpper();
    const QString texto = commandText.toUpper();
    const int desde = texto.indexOf(QLatin1String("FROM"));
    // An empty table name has to stop here, because contains() is true for an empty string and the
    // first piece with a blank would match.
    if (tabla.isEmpty() || desde < 0)
        return QString();
    QString lista = texto.mid(desde + 4).trimmed();
    const int donde = lista.indexOf(QLatin1String("WHERE"));
    if (donde >= 0)
        lista = lista.left(donde);
    lista = lista.trimmed();
    for (QString pieza : lista.split(QLatin1Char(','))) {
        // Each piece is trimmed: otherwise the blank after a comma would be taken for the alias's own.
        pieza = pieza.simplified();
        // simplified() has turned line breaks and tabs into single blanks, so one search is
        // enough. A piece without a blank is a table with no alias and is passed over.
        const int blanco = pieza.indexOf(QLatin1Char(' '));
        if (!pieza.contains(tabla) || blanco < 0)
            continue;
        // Only the word after the table: a JOIN that follows is no part of the alias.
        QStringList palabras = pieza.mid(blanco + 1).trimmed().split(QLatin1Char(' '));
        // "EMPL AS E" gives "E". The size check keeps the list from becoming empty, which first()
        // below could not handle.
        if (palabras.size() > 1 && palabras.first() == QLatin1String("AS"))
            palabras.removeFirst();
        return palabras.first();
    }
    return QString();
}

bool CondicionNombraCampo(const QString &condiciones, const QStringList &campos)
{
    const QString texto = condiciones.trimmed().toUpper();
    if (texto.isEmpty())
        return false;
    // Empty names are skipped because every text contains the empty string.
    for (const QString &campo : campos)
        if (!campo.isEmpty() && texto.contains(campo.toUpper()))
            return true;
    return false;
}

namespace {

//! The pieces between the words AND that stand outside quotes.
QStringList piezasAnd(const QString &texto)
{
    // "A='X AND Y' AND B=1" gives "A='X AND Y'" and "B=1". A doubled quote inside a value flips
    // enComillas twice and so leaves it unchanged.
    QStringList piezas;
    QString actual;
    bool enComillas = false;
    const auto esLetra = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\''))
            enComillas = !enComillas;
        // The characters on both sides are checked so that AND inside a longer word, as in BRAND
        // or ANDEN, does not split.
        if (!enComillas && texto.mid(i, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0
            && (i == 0 || !esLetra(texto[i - 1])) && (i + 3 >= texto.size() || !esLetra(texto[i + 3]))) {
            piezas << actual;
            actual.clear();
            // Together with the loop's own step this skips the three letters of AND.
            i += 2;
            continue;
        }
        actual += c;
    }
    piezas << actual;
    QStringList limpias;
    for (const QString &p : std::as_const(piezas))
        if (!p.trimmed().isEmpty())
            limpias << p.trimmed();
    return limpias;
}

QString sinComillas(QString valor)
{
    valor = valor.trimmed();
    // The function call is peeled off before the quotes: UPPER('abc') becomes 'abc' and then abc.
    // The value itself is not upper-cased; the regular expression is compiled once.
    static const QRegularExpression upper(QStringLiteral("^UPPER\\s*\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = upper.match(valor);
    if (m.hasMatch())
        valor = m.captured(1).trimmed();
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    // Doubled quotes inside become single: 'D''A' reads as D'A.
    if (valor.size() >= 2 && valor.startsWith(QLatin1Char('\'')) && valor.endsWith(QLatin1Char('\'')))
        valor = valor.mid(1, valor.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return valor;
}

} // namespace

QVector<TCondicionInicial> SepararCondiciones(const QString &condiciones)
{
    // Group 1 is the opening UPPER(, group 2 the column, group 3 the closing parenthesis and group
    // 4 the value; the table qualifier is not captured. "e.cod = 5" gives COD and "5". Since "="
    // must follow the column, "A BETWEEN 1 AND 5", cut into "A BETWEEN 1" and "5", yields nothing.
    static const QRegularExpression pieza(
        QStringLiteral("^(UPPER\\s*\\(\\s*)?(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(\\))?\\s*=\\s*(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    QVector<TCondicionInicial> resultado;
    for (const QString &texto : piezasAnd(condiciones)) {
        const QRegularExpressionMatch m = pieza.match(texto);
        if (!m.hasMatch())
            continue;
        const bool upper = !m.captured(1).isEmpty();
        // An UPPER( without its closing parenthesis (or the other way round) is no column = value.
        if (upper != !m.captured(3).isEmpty())
            continue;
        TCondicionInicial c;
        c.Columna = m.captured(2).toUpper();
        c.Valor = sinComillas(m.captured(4));
        c.Mayusculas = upper;
        resultado << c;
    }
    return resultado;
}

// ---- Help and errors ------------------------------------------------------------------------------

QString CarpetaAyuda(const QString &servidorWeb)
{
    if (servidorWeb != QLatin1String("ERROR"))
        return servidorWeb + QStringLiteral("\\Ayudas");
    return QStringLiteral("C:\\Zelto\\Ayuda");
}

QStringList PaginaErrorAyuda(const QString &tituloFabricante, const QString &detalle)
{
    // Title and detail are escaped, so a "<" or "&" in them is shown as text instead of being read
    // as markup.
    return {
        QStringLiteral("<html>"),
        QStringLiteral("\t<head>"),
        QStringLiteral("\t\t<title>%1</title>").arg(tituloFabricante.toHtmlEscaped()),
        QStringLiteral("\t</head>"),
        QStringLiteral("\t<body BGCOLOR=\"#cbdbea\">"),
        QStringLiteral("\t  <h1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda seleccionado</b></font></h1>"),
        QStringLiteral("\t  <p><font face=\"Arial\" size=\"2\">%1</font>").arg(detalle.toHtmlEscaped()),
        QStringLiteral("\t</body>"),
        QStringLiteral("</html>"),
    };
}

QString CaptionFabricante()
{
    // A setting of the installation, beside the help settings.
    const TIniFile ini(QStringLiteral("C:\\Zelto\\Version\\help.ini"));
    // The file is read on each call, so a changed title shows without a restart; the last argument
    // applies when the key is missing.
    return ini.ReadString(QStringLiteral("AYUDAS"), QStringLiteral("TituloFabricante"), QStringLiteral("Zelto HCM"));
}

QString LetraTipoError(const Exception *error)
{
    // Null needs its own test, because dynamic_cast of a null pointer gives null and the function
    // would end at "X". The casts also accept derived classes.
    if (!error)
        return QStringLiteral("G");
    if (dynamic_cast<const EOutOfResources *>(error))
        return QStringLiteral("R");
    if (dynamic_cast<const EDatabaseError *>(error))
        return QStringLiteral("D");
    if (dynamic_cast<const EConvertError *>(error))
        return QStringLiteral("C");
    return QStringLiteral("X");
}

int NumeroDeMenu(const QString &caption)
{
    // Up to and including the first blank (none: nothing), as the menu builders write "&N name".
    const int blanco = caption.indexOf(QLatin1Char(' '));
    QString palabra = caption.left(blanco + 1).trimmed();
    const int amp = palabra.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        palabra.remove(amp, 1);
    return StrToInt(palabra.trimmed());
}

} // namespace zelto
