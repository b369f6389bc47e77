#pragma once
// TDtmGnLibre: the general library data module. One instance, "DtmGnLibre", lives for as long as the module
// is loaded; every business rule reaches the calendar, number, query, log and sequence services through it.

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QChar>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <memory>

namespace zelto {

class SClientDataSet;
class SDatabase;
class SQuery;
class TDataSet;
class TDBGrid;
class TParams;
class TClientDataSet;
class IRemoteServer;
class TReportDefinition;
struct TPreparedReport;

//! How RedondearValor rounds to a multiple.
enum TTipoRedondeo : std::uint8_t {
    trNormal,     //!< to the nearest multiple, a half going up
    trPorArriba,  //!< up
    trPorAbajo,   //!< down
};

//! A range: [left end, right end].
using TArrayVar = std::array<Variant, 2>;
//! The words of a phrase.
using TArrayPalabras = QStringList;
//! Values bound by position to the parameters of a query.
using TArrayValores = QVector<Variant>;

class TDtmGnLibre : public QObject
{
    Q_OBJECT

public:
    explicit TDtmGnLibre(QObject *parent = nullptr);
    ~TDtmGnLibre() override;

    // ---- Components ------------------------------------------------------------------------------
    // Owned by the data module (QObject children), named as their component names.

    //! The library's own direct connection (logs and counters). Its settings come from the settings
    //! file (ArchivoConexion), read when the module is created; it connects on first use.
    SDatabase *DBGnLibre = nullptr;
    //! Political-division lookups on the provider "DtsPTemporal", opened by the first LocalQuerys.
    SClientDataSet *QryPais = nullptr;
    SClientDataSet *QryDpto = nullptr;
    SClientDataSet *QryMpio = nullptr;
    SClientDataSet *QryLoca = nullptr;
    //! Scratch direct query on DBGnLibre.
    SQuery *QryTemporal = nullptr;

    //! "<Zelto root>/Version/GnLibre.ini": section "DBGnLibre", keys "Server", "Database",
    //! "User_Name", "Password" and "DriverID" (default "MSSQL"; "SQLITE" takes the database file in
    //! "Database").
    static QString ArchivoConexion();
    //! Reads the connection settings of DBGnLibre again (closing it first).
    void CargarConexion();

    // ---- Calendar --------------------------------------------------------------------------------
    // Calendars: "A" actual, "C" commercial (30-day months, 360-day years). Leap years are those
    // divisible by 4, century years included, throughout the library.

    //! Days from start to end, both included. 0 for a calendar other than "A" or "C".
    std::int16_t DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario) const;
    //! As DiasEntre, but signed in the actual calendar and keeping a February start day in the commercial one.
    std::int16_t DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                 const QString &pStTipoDeCalentario) const;
    //! Commercial month end: the month's last day becomes 30.
    void ValidarLimFecCalCom(std::uint16_t &pWoYear, std::uint16_t &pWoMonth, std::uint16_t &pWoDay) const;
    //! Commercial month end of a start date: only day 31 becomes 30.
    void ValidarLimFecCalComInic(std::uint16_t &pWoYear, std::uint16_t &pWoMonth, std::uint16_t &pWoDay) const;
    //! A date from parts that may be out of range: months carry into years, a day past the month's
    //! end is pulled back. Fails with EConvertError when the day is still impossible.
    TDateTime EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes, std::int16_t pSmDia) const;
    //! Adds years ("A"/"Y"), months ("M"), days ("D") or weeks ("S"), in either case.
    TDateTime SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia) const;
    //! As SumaAFecha; with unit "D" on calendar "C" the days numbered 31 are not counted.
    TDateTime SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia,
                               QChar pChTipoCalen) const;
    //! Adds hours ("H"), minutes ("M"), seconds ("S") or milliseconds ("L") to a time of day.
    TDateTime SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) const;
    TDateTime EneroPrimero(TDateTime pDTFecha) const;
    TDateTime DiciembreUltimo(TDateTime pDTFecha) const;
    TDateTime PrimerDiaDelMes(TDateTime pDTFecha) const;
    TDateTime UltimoDiaDelMes(TDateTime pDTFecha) const;
    bool EsBisiesto(std::uint16_t Year) const;
    std::uint16_t Year(TDateTime pTDFecha) const;
    std::uint16_t Month(TDateTime pTDFecha) const;
    std::uint16_t Day(TDateTime pTDFecha) const;
    //! "ENERO" for type "C", "ENE" for any other type; empty outside 1 to 12.
    QString NombreMes(std::int16_t pSmMes, QChar pChTipo) const;
    //! "<d>D:<h>H:<m>M:<s>S." of the span between the two date-times.
    QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) const;
    //! Action "I" starts stopwatch pByCronometro and answers the start; "R" answers the time elapsed.
    TDateTime Cronometro(std::uint8_t pByCronometro, QChar pChAccion);
    void IniciarCronometro(std::uint8_t pByCronometro);
    TDateTime GetTiempoCronometro(std::uint8_t pByCronometro);

    // ---- Numbers ---------------------------------------------------------------------------------

    //! Rounds to a power of ten (2: hundreds, -2: cents); negative values are cut toward zero.
    double RedondearFloat(double pExNumero, std::int16_t pSmPotenciaDiez) const;
    //! Rounds to a multiple of pNumeroDeRedondeo; negative values come back as they are.
    double RedondearValor(double pNumeroARedondear, int pNumeroDeRedondeo, TTipoRedondeo pTipoRedondeo) const;
    //! Rounds to cents looking at the third decimal.
    double RedondearVenez(double pExNumero) const;
    //! The number formatted with the pattern and read back.
    double FormatearFloat(const QString &pStFormato, double pExNumero) const;
    //! Value formatted when it is a number, else Default.
    QString FormatFloatDef(const QString &Format, const Variant &Value, double Default) const;
    //! Shortest general text of the number, always with "." as decimal separator.
    QString FStFormatearFlotante(double PExValFlot) const;
    //! Integer text, separator, and pSmDecimales decimals (rounded half away from zero).
    QString FormatearNumero(double pExNumero, const QString &pStSeparador, std::int16_t pSmDecimales) const;
    //! pStCadena cut ("D" keeps the left, "I" the right) or filled ("D" right-justifies, "I"
    //! left-justifies) to exactly pSmLongitud characters; empty for any other letter.
    QString CorregirLongitud(std::int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento,
                             QChar pChRelleno, QChar pChJustificacion) const;
    //! The common part of two ranges; [Null, Null] when they do not meet.
    TArrayVar IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der, const Variant &pVrRango2Izq,
                              const Variant &pVrRango2Der) const;
    bool EsNumero(const Variant &pVrNumero) const;
    bool EsFecha(const Variant &pVrFecha) const;
    //! The words of a phrase split at blanks, without empty words.
    TArrayPalabras SepararPalabras(const QString &pStFrase) const;
    //! The date formatted with the pattern in lower case.
    QString FormatearFecha(TDateTime pTDFecha, const QString &pStFormato) const;

    // ---- Query helpers ---------------------------------------------------------------------------

    //! Binds the values by position and opens the query, unless it is open with those very values
    //! already (then it only goes to the first record). Empty and null values leave their parameter as
    //! it was. Fails with "No se ha asignado el parámetro %d de la consulta %s" when an input
    //! parameter is still null.
    void ReConsultar(SClientDataSet *pDataset, const TArrayValores &pVaParametros);
    void ReConsultar(SQuery *pDataset, const TArrayValores &pVaParametros);
    void ReConsultar(SClientDataSet *pDataset, const TArrayValores &pVaParametros, bool pBoForzar);
    void ReConsultar(SQuery *pDataset, const TArrayValores &pVaParametros, bool pBoForzar);
    //! The WHERE clause of the command text, up to (not including) its GROUP BY or ORDER BY; "" without one.
    QString SentenciaWhere(SClientDataSet *pQry) const;
    //! Reopens the query with its ORDER BY replaced by pStFiltro (a list of columns, each optionally
    //! ASC or DESC), or without any when pStFiltro is blank.
    void VerOrden(SQuery *pQuery, const QString &pStFiltro);
    //! The dataset of the same name on the top-level component its owner names, when the owner's name
    //! holds an underscore (a second instance of a form); else pDataset itself.
    TDataSet *BuscarDataset(TDataSet *pDataset) const;
    //! Index of the first column bound to the field (exact name). Fails with EListError when none is.
    int NumeroColumna(TDBGrid *Grilla, const QString &NomCampo) const;
    //! Names of a country, department, municipality and locality; "NO EXISTE" for codes that match
    //! nothing (the locality stays empty for a null or 0 code).
    void LocalQuerys(IRemoteServer *DComConnection, const Variant &Pais, const Variant &Dpto, const Variant &Mpio,
                     const Variant &Loca, QString &NomPais, QString &NomDpto, QString &NomMpio, QString &NomLoca);
    //! Asks the server's "DiviPol" for the names of the codes and writes them, as text, to the fields
    //! named in pStCampos (in order) of the record being edited.
    void DiviPol(IRemoteServer *pDcomCnction, TDataSet *pDataset, const TArrayValores &pVaValores,
                 const QStringList &pStCampos);
    //! Key "MSSQL" of section "VERSION" of the texts file; 65 when missing or not a number.
    std::int16_t VersionMSSQL() const;
    //! The date-time in the format of key "Formato", section "FormatoFechaServidor", of the texts file.
    QString FechaServidor(TDateTime pDTFecha) const;
    //! Session settings of each new connection of DBGnLibre, by driver.
    void DBGnLibreAfterConnect(SDatabase *Sender);

    // ---- Process error log ------------------------------------------------------------------------
    // A process opens a context (InicLog / InicLogCache, or the client-only InicLog), writes messages and
    // shows them at the end (GenerarRptError). The context lives until the next InicLog.

    bool gBoCacheLogErrores = false;     //!< rows are collected and written in batches
    std::int16_t gSmCodigoEmpresa = 0;
    std::int32_t gInRmtLogP = 0;         //!< process log number
    std::int32_t gInRmtThrd = 0;         //!< thread number of the writer
    QString gStCodUsua;                  //!< once set, kept by later InicLog calls
    QString gStCodProg;
    TDateTime gDtFecProc = 0;
    bool gBoIndErro = false;             //!< a message was written since the log was opened
    QString gStTituloRpt;
    QString gStRptDefinicion;
    //! The error text file GrabarTitulo writes to; opened on the first title at ArchivoErrores().
    QFile gTxArcErro;

    // Components of the log (owned by the data module).
    SQuery *QryGnProgr = nullptr;
    SQuery *QryGnDlogeCount = nullptr;
    SQuery *QryGnDlogeIns = nullptr;
    SQuery *QryUpdGnDloge = nullptr;
    SQuery *QryInsGnDloge = nullptr;
    SQuery *QryInsGnDlogeCache = nullptr;
    TClientDataSet *CdsRptErrores = nullptr;   //!< client-side messages: TXT_ERRO, 1024 characters
    TClientDataSet *CdsRptErrorAux = nullptr;  //!< messages received as a data packet: TEX_EROR memo
    SClientDataSet *QryGnDloge = nullptr;      //!< the stored lines for the report ("DtsPGnDloge")

    //! Opens a database log context on pDataBase. pStSqlQbe is not used.
    void InicLog(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                 SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc, const QString &pStSqlQbe,
                 std::int32_t pInThreadID);
    //! Opens a client-only log.
    void InicLog();
    //! As InicLog, collecting the rows and writing them 50 at a time (and at AplicarLogCache).
    void InicLogCache(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                      SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                      const QString &pStSqlQbe, std::int32_t pInThreadID);
    //! A message with a code ("<b>code</b>  message") to GN_DLOGE.
    void GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro);
    //! A plain message to GN_DLOGE.
    void GrabarLogQ2(const QString &pStMenErro);
    //! A coded message to the client list only.
    void GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2Cli(const QString &pStMenErro);
    //! Writes the cached rows; on failure they stay pending for a later attempt.
    void AplicarLogCache();
    //! Adds the messages of a data packet (rows with the memo TEX_EROR) to the client list.
    void CopiarErrores(const QString &pStErrores);
    //! A title line in the error text file.
    void GrabarTitulo(const QString &pStMenErro);
    //! pDtHorFina = now.
    void CerrarLog(TDateTime pDtHorInic, TDateTime &pDtHorFina);
    //! Deletes a run's log detail (GN_DLOGE) and header (GN_LOGPR) through the server.
    void LimpiarLogErrores(IRemoteServer *pDcomCnction, std::int16_t pSmCodEmpr, std::int32_t pInSessionID,
                           const QString &pStCodUsua, const QString &pStCodProg);
    //! Deletes a run's process register (GN_RGPRO) through the server.
    void LimpiarRegistroProc(IRemoteServer *pDcomCnction, std::int16_t pSmCodEmpr, std::int32_t pInSessionID,
                             const QString &pStCodUsua, const QString &pStCodProg);
    //! Opens QryGnDloge for the run on the connection of pQryGnEmpre and shows the error report.
    void GenerarRptError(std::int32_t pInSessionID, TClientDataSet *pQryGnEmpre, bool pBoCliente);
    //! The report's variables.
    void RptErroresGetValue(const QString &VarName, Variant &Value) const;
    //! The layout of the error report (letter paper, company heading, the two lists of messages).
    static std::unique_ptr<TReportDefinition> DisenoRptErrores();
    //! The error report laid out on the company of pQryGnEmpre, the client list and QryGnDloge as they stand.
    std::unique_ptr<TPreparedReport> PrepararRptErrores(TClientDataSet *pQryGnEmpre);
    //! The file of GrabarTitulo: "<Zelto root>/Logs/<program>_<log number>.txt".
    QString ArchivoErrores() const;
    //! The code as the log writes it: a number with the format "0", else its text ("" for null).
    QString TextoCodigo(const Variant &pVaCodigo) const;

    // ---- Process flags log ------------------------------------------------------------------------

    QFile gTxArcBand;
    bool gBoBanderasAbierto = false;
    //! The flags insert, on DBGnLibre; exists from InicBanderas to CerrarBanderas.
    QPointer<SQuery> gQrTemporalB;
    //! The sequence request of the flags: [company, "GN_DLOGF", "RMT_FLAG"].
    Variant gDataIB;

    //! Opens (appending) the flags file, creating its folder, and prepares the flags insert.
    void InicBanderas(const QString &pStArchivoBanderas, SDatabase *pDataBase, const QString &pStCodUsua,
                      TDateTime pDtFecProc);
    //! One flag: a line of the flags file and a numbered row of GN_DLOGF.
    void GenerarBandera(const QString &pStMenBand);
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);

    // ---- Sequence numbers and files --------------------------------------------------------------

    //! The next running number of a table's column for a company, from the counter table GN_CORMT
    //! (never behind the numbers the table already holds). pDataIn: [company, table, column].
    int GenerarRMT(const Variant &pDataIn);
    //! "<folder><name>_001<ext>", or the first higher number that does not exist; with pBoUseExist an
    //! existing one that no program holds is reused.
    QString GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist);
    //! pStFileName + a random "000".."099" + "." + pStFileExt that does not exist or can be written.
    void GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt, QString &pStArchivoError);
    //! The file exists and cannot be opened exclusively (another program holds it).
    bool ArchivoenUso(const QString &pStFileName) const;

private:
    void crearComponentesLog();
    void abrirContexto(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                       SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                       std::int32_t pInThreadID);
    void prepararListaCliente();
    void grabarEnBase(const QString &texto, bool cortar);
    void agregarCliente(const QString &texto);
    void reConsultar(TDataSet &dataset, TParams &params, const TArrayValores &valores, bool forzar);
    QString QuitarPrefijosMotor(const QString &pStMensaje) const;

    std::int16_t contarDias(TDateTime ini, TDateTime fin, const QString &calendario, bool consolidado) const;

    //! Every byte value names a stopwatch; one never started reads from 0.
    std::array<TDateTime, 256> m_cronometros {};
};

} // namespace zelto
