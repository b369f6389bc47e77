// The process error log: a context per run, messages to GN_DLOGE (one growing row per context, or one
// row per message in cached mode) or to a client-side list, the clean-up of a run's log through the
// application server, and the error report's variables.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/RemoteServer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelto {

namespace {

// Keeps the error log of a run. InicLog or InicLogCache opens a context, storing company, session,
// user, program and thread in members that identify the log row in later writes. GrabarLog and
// GrabarLogQ2 then write through grabarEnBase to GN_DLOGE, while the Cli variants append to the
// CdsRptErrores list in memory; both paths raise gBoIndErro. In cached mode rows wait on the
// client until a batch is full, and the remainder waits for a call to AplicarLogCache. The
// clean-up methods work apart from the context, with keys given by the caller.
constexpr int kLargoMensaje = 1024;
// Pending cached rows that trigger a send: with 50, the fiftieth Post calls AplicarLogCache.
constexpr int kFilasPorLote = 50;

// The query is created under the given owner, which is how abrirContexto later finds it and gives
// it the connection. Without lines the statement stays empty until the engine is known.
SQuery *crearConsulta(QObject *owner, const char *nombre, const QStringList &lineas = {})
{
    auto *qry = new SQuery(owner);
    qry->SetName(QString::fromLatin1(nombre));
    for (const QString &linea : lineas)
        qry->AddSQL(linea);
    return qry;
}

// The driver name is upper-cased before comparing, so motor must be given in capitals. A missing
// query or connection answers false.
bool esMotor(const SQuery *qry, const char *motor)
{
    return qry && qry->Database() && qry->Database()->DriverName().toUpper() == QLatin1String(motor);
}

// Compares the driver name as written, so "mssql" matches in esMotor but not here.
bool esMotorExacto(const SDatabase *db, const char *motor)
{
    return db && db->DriverName() == QLatin1String(motor);
}

// Prepares a user or program code for conditions whose column side is UPPER(RTRIM(...)).
QString recortarMayusculas(const QString &texto) { return texto.trimmed().toUpper(); }

} // namespace

// The log's components; called by the constructor.
void TDtmGnLibre::crearComponentesLog()
{
    QryGnProgr = crearConsulta(this, "QryGnProgr",
                               {QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
                                QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")});
    // Counts the rows of the current context; grabarEnBase inserts when there are none and appends
    // to the existing text otherwise.
    QryGnDlogeCount = crearConsulta(
        this, "QryGnDlogeCount",
        {QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO"), QStringLiteral("FROM GN_DLOGE"),
         QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"), QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
         QStringLiteral("  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
         QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"),
         QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")});
    // Left without a statement here, like QryUpdGnDloge, because their SQL depends on the engine
    // and abrirContexto builds it.
    QryGnDlogeIns = crearConsulta(this, "QryGnDlogeIns");
    QryUpdGnDloge = crearConsulta(this, "QryUpdGnDloge");
    // grabarEnBase uses this query for its connection, to run the closing SET NOCOUNT ON.
    QryInsGnDloge = crearConsulta(this, "QryInsGnDloge");
    // The condition 1 = 0 returns no rows: the query is opened only as a buffer for new ones.
    QryInsGnDlogeCache = crearConsulta(
        this, "QryInsGnDlogeCache",
        {QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"), QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
         QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"), QStringLiteral("RMT_THRD, TXT_ERRO"),
         QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE 1 = 0")});
    QryInsGnDlogeCache->SetCachedUpdates(true);
    QryInsGnDlogeCache->SetUpdateTableName(QStringLiteral("GN_DLOGE"));
    // The row number and the thread are part of the key, since cached mode writes one row per
    // message and a context has many.
    QryInsGnDlogeCache->SetKeyFields(QStringLiteral("COD_EMPR;RMT_LOGP;COD_USUA;COD_PROG;RMT_ERRO;RMT_THRD"));
    const struct { const char *nombre; TFieldType tipo; int largo; } camposCache[] = {
        {"ACT_USUA", TFieldType::ftString, 8},     {"ACT_HORA", TFieldType::ftDateTime, 0},
        {"ACT_ESTA", TFieldType::ftFixedChar, 1},  {"COD_EMPR", TFieldType::ftSmallint, 0},
        {"RMT_LOGP", TFieldType::ftInteger, 0},    {"COD_USUA", TFieldType::ftFixedChar, 8},
        {"COD_PROG", TFieldType::ftFixedChar, 8},  {"FEC_PROC", TFieldType::ftDateTime, 0},
        {"RMT_ERRO", TFieldType::ftInteger, 0},    {"RMT_THRD", TFieldType::ftInteger, 0},
        {"TXT_ERRO", TFieldType::ftMemo, 0},
    };
    for (const auto &c : camposCache)
        QryInsGnDlogeCache->AddField(QString::fromLatin1(c.nombre), c.tipo, c.largo);
    // Filled by the server (an identity column), except on Oracle (InicLogCache).
    QryInsGnDlogeCache->FieldByName(QStringLiteral("RMT_ERRO")).SetAutoGenerateValue(arAutoInc);
    QryInsGnDlogeCache->FieldByName(QStringLiteral("RMT_ERRO")).SetReadOnly(true);

    // Receives the XML list in CopiarErrores. Its column is TEX_EROR and that of the client list
    // TXT_ERRO, so the rows are copied one by one.
    CdsRptErrorAux = new TClientDataSet(this);
    CdsRptErrorAux->SetName(QStringLiteral("CdsRptErrorAux"));
    CdsRptErrorAux->AddField(QStringLiteral("TEX_EROR"), TFieldType::ftMemo);

    QryGnDloge = new SClientDataSet(this);
    QryGnDloge->SetName(QStringLiteral("QryGnDloge"));
    QryGnDloge->SetProviderName(QStringLiteral("DtsPGnDloge"));
    QryGnDloge->SetCommandText(
        QStringLiteral("SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO\n"
                       "FROM GN_DLOGE\n"
                       "WHERE (COD_EMPR = :PSM_COD_EMPR) AND (RMT_LOGP = :PIN_RMT_LOGP)\n"
                       "ORDER BY RMT_THRD, RMT_ERRO"));
    // The types are set by hand because the command text carries only the parameter names.
    QryGnDloge->Params.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetDataType(TFieldType::ftSmallint);
    QryGnDloge->Params.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetDataType(TFieldType::ftInteger);
}

// Text of a code for the head of a message. What EsNumero accepts is written without decimals, so
// 15.0 gives "15"; another value gives its display text.
QString TDtmGnLibre::TextoCodigo(const Variant &pVaCodigo) const
{
    if (EsNumero(pVaCodigo))
        return FormatFloat(QStringLiteral("0"), pVaCodigo.ToDouble());
    return pVaCodigo.IsNull() ? QString() : pVaCodigo.DisplayText();
}

// Leaves the client list open and empty. The dataset is created once and reused, but its rows go
// at every call, so each new context starts without the messages of the one before.
void TDtmGnLibre::prepararListaCliente()
{
    if (!CdsRptErrores) {
        CdsRptErrores = new TClientDataSet(this);
        CdsRptErrores->SetName(QStringLiteral("CdsRptErrores"));
        // agregarCliente cuts its texts to this same width; the two must change together.
        CdsRptErrores->AddField(QStringLiteral("TXT_ERRO"), TFieldType::ftString, kLargoMensaje);
    }
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
    CdsRptErrores->EmptyDataSet();
}

void TDtmGnLibre::abrirContexto(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                                SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                                std::int32_t pInThreadID)
{
    if (!pDataBase)
        throw EDatabaseError(QStringLiteral("Error al iniciar Log de Errores: no se indicó la conexión a la base de datos."));
    gBoCacheLogErrores = false;
    // A user already held in the member wins over the parameter, which fills it only when blank.
    if (gStCodUsua.trimmed().isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    prepararListaCliente();
    // Moves every query directly under this object to the new connection, not just the log's own.
    // It must come before the program lookup and the engine tests below, which use that
    // connection.
    for (SQuery *qry : findChildren<SQuery *>(QString(), Qt::FindDirectChildrenOnly))
        qry->SetDatabase(pDataBase);

    // A blank program falls back on the executable: "Nomina.exe" gives "Nomina".
    if (gStCodProg.trimmed().isEmpty())
        gStCodProg = gnlibre::NombreProgramaEjecutable();
    if (gStCodProg.trimmed().isEmpty())
        throw Exception(QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido encontrado en "
                                       "el maestro de programas."));

    // The program as the program master spells it; empty when the master does not know it.
    try {
        QryGnProgr->Close();
        QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG")).AsString = gStCodProg;
        QryGnProgr->Open();
        gStCodProg = QryGnProgr->IsEmpty() ? QString()
                                           : QryGnProgr->FieldByName(QStringLiteral("COD_PROG")).GetAsString().trimmed();
        QryGnProgr->Close();
    } catch (...) {
        // Closed on the failing path too, so the next context finds the query ready to take its
        // parameter.
        QryGnProgr->Close();
        throw;
    }

    gDtFecProc = pDtFecProc;
    // Session and thread complete the key of the log row; the process date is stored on insert but
    // takes no part in the search.
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

    const bool mssql = esMotorExacto(pDataBase, "MSSQL");
    // Both statements are cleared and rebuilt for each context, because the engine may differ from
    // the previous one and AddSQL adds to what is there.
    QryUpdGnDloge->ClearSQL();
    QryUpdGnDloge->AddSQL(QStringLiteral(" UPDATE GN_DLOGE SET "));
    // The message is joined to the stored text inside the database, on a new line, without
    // bringing the old text to the client. SQL Server joins with + and the other engines with ||.
    if (mssql)
        QryUpdGnDloge->AddSQL(
            QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO "));
    else if (pDataBase->IsSQLite())  // SQLite names the function CHAR
        QryUpdGnDloge->AddSQL(QStringLiteral(" TXT_ERRO = TXT_ERRO || CHAR(13)||CHAR(10) || :PST_TXT_ERRO "));
    else
        QryUpdGnDloge->AddSQL(QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "));
    for (const char *linea : {" WHERE COD_EMPR = :PSM_COD_EMPR ", "   AND RMT_LOGP = :PIN_RMT_LOGP ",
                              "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
                              "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
                              "   AND RMT_THRD = :PIN_RMT_THRD "})
        QryUpdGnDloge->AddSQL(QString::fromLatin1(linea));

    // Only Oracle gets the RMT_ERRO column and its parameter; on the others the insert omits it
    // and the database numbers the row.
    const bool oracle = esMotorExacto(QryGnDlogeIns->Database(), "ORA");
    QryGnDlogeIns->ClearSQL();
    QryGnDlogeIns->AddSQL(QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "));
    QryGnDlogeIns->AddSQL(QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA, "));
    QryGnDlogeIns->AddSQL(QStringLiteral("COD_PROG, FEC_PROC, "));
    QryGnDlogeIns->AddSQL(QStringLiteral("RMT_THRD, TXT_ERRO  "));
    if (oracle)
        QryGnDlogeIns->AddSQL(QStringLiteral(", RMT_ERRO "));
    QryGnDlogeIns->AddSQL(QStringLiteral(") "));
    QryGnDlogeIns->AddSQL(QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "));
    QryGnDlogeIns->AddSQL(QStringLiteral(":PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "));
    QryGnDlogeIns->AddSQL(QStringLiteral(":PST_COD_PROG, :PDT_FEC_PROC, "));
    QryGnDlogeIns->AddSQL(QStringLiteral(":PIN_RMT_THRD, :PST_TXT_ERRO  "));
    if (oracle)
        QryGnDlogeIns->AddSQL(QStringLiteral(", :PIN_RMT_ERRO "));
    QryGnDlogeIns->AddSQL(QStringLiteral(") "));
}

// Opens a context in direct mode, where each message goes to the database at once. pStSqlQbe is
// accepted but has no effect.
void TDtmGnLibre::InicLog(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                          SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                          const QString & /*pStSqlQbe*/, std::int32_t pInThreadID)
{
    abrirContexto(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pInThreadID);
}

// Starts a run that needs only the client list: no connection is asked for, and the company,
// session, user and program of an earlier context stay as they were.
void TDtmGnLibre::InicLog()
{
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    prepararListaCliente();
}

// Opens the same context as InicLog and then switches to cached mode. InicLog must run first,
// because it assigns the connection whose engine is tested below.
void TDtmGnLibre::InicLogCache(const QString &pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
                               SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                               const QString &pStSqlQbe, std::int32_t pInThreadID)
{
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe, pInThreadID);
    // Rows of an earlier cached run that were not applied are discarded here, so AplicarLogCache
    // must be called before a new context is opened.
    QryInsGnDlogeCache->Close();
    QryInsGnDlogeCache->CancelUpdates();
    // On Oracle the row number is written (as 0); elsewhere the database fills it.
    TField *numero = QryInsGnDlogeCache->FindField(QStringLiteral("RMT_ERRO"));
    const bool oracle = esMotorExacto(QryInsGnDlogeCache->Database(), "ORA");
    numero->SetAutoGenerateValue(oracle ? arNone : arAutoInc);
    numero->SetReadOnly(!oracle);
    // Raised last: abrirContexto has cleared the flag, so an error in the steps between leaves the
    // object in direct mode.
    gBoCacheLogErrores = true;
}

// Common end of GrabarLog and GrabarLogQ2. Cached mode adds a row to the client's buffer and
// returns; direct mode counts the context's rows, inserts the first message and appends later ones
// to that row. With cortar, a new row takes at most kLargoMensaje characters.
void TDtmGnLibre::grabarEnBase(const QString &texto, bool cortar)
{
    const QString corto = cortar ? texto.left(kLargoMensaje) : texto;
    // Raised before the write, so the run counts as having errors even when the log cannot be
    // stored.
    gBoIndErro = true;
    if (gBoCacheLogErrores) {
        // Opened by the first message, since InicLogCache leaves the query closed.
        if (!QryInsGnDlogeCache->Active())
            QryInsGnDlogeCache->Open();
        QryInsGnDlogeCache->Append();
        const auto poner = [this](const char *campo, const Variant &valor) {
            QryInsGnDlogeCache->FieldByName(QString::fromLatin1(campo)).SetValue(valor);
        };
        poner("ACT_USUA", gStCodUsua);
        poner("ACT_HORA", Variant::FromDate(Now()));
        poner("ACT_ESTA", "A");
        poner("COD_EMPR", Variant::FromSmallint(gSmCodigoEmpresa));
        poner("RMT_LOGP", gInRmtLogP);
        poner("COD_USUA", gStCodUsua);
        poner("COD_PROG", gStCodProg);
        poner("FEC_PROC", Variant::FromDate(gDtFecProc));
        // Same test as in InicLogCache, which makes this field writable only on Oracle; elsewhere
        // it is read-only.
        if (esMotorExacto(QryInsGnDlogeCache->Database(), "ORA"))
            poner("RMT_ERRO", 0);
        poner("RMT_THRD", gInRmtThrd);
        poner("TXT_ERRO", corto);
        QryInsGnDlogeCache->Post();
        // At least, not exactly: after a refused batch the count goes past 50, and the next
        // message, the fifty-first, tries again.
        if (QryInsGnDlogeCache->ChangeCount() >= kFilasPorLote)
            AplicarLogCache();
        return;
    }

    // Closing statement of every write on SQL Server, also after an error.
    struct RestaurarConteo
    {
        SQuery *qry;
        ~RestaurarConteo()
        {
            if (esMotor(qry, "MSSQL")) {
                // This destructor also runs while the exception thrown below is unwinding, and a
                // second one leaving it would end the process.
                try {
                    qry->Database()->ExecSQL(QStringLiteral("SET NOCOUNT ON"));
                } catch (...) {
                    // The write's own outcome is what the caller hears about.
                }
            }
        }
    } restaurar{QryInsGnDloge};

    try {
        // With NOCOUNT OFF SQL Server reports the rows affected by each statement; the object
        // above turns it on again however this block ends.
        if (esMotor(QryUpdGnDloge, "MSSQL"))
            QryUpdGnDloge->Database()->ExecSQL(QStringLiteral("SET NOCOUNT OFF"));
        QryGnDlogeCount->Close();
        QryGnDlogeCount->ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = gSmCodigoEmpresa;
        QryGnDlogeCount->ParamByName(QStringLiteral("PIN_RMT_LOGP")).AsInteger = gInRmtLogP;
        // User and program are trimmed and capitalised on both sides of the comparison, so "ana "
        // finds a row stored as "ANA".
        QryGnDlogeCount->ParamByName(QStringLiteral("PST_COD_USUA")).AsString = recortarMayusculas(gStCodUsua);
        QryGnDlogeCount->ParamByName(QStringLiteral("PST_COD_PROG")).AsString = recortarMayusculas(gStCodProg);
        QryGnDlogeCount->ParamByName(QStringLiteral("PIN_RMT_THRD")).AsInteger = gInRmtThrd;
        QryGnDlogeCount->Open();
        const Variant conteo = QryGnDlogeCount->FieldByName(QStringLiteral("CONTEO")).GetValue();
        QryGnDlogeCount->Close();

        // An empty count is treated as zero and leads to an insert.
        if (conteo.IsClear() || conteo.ToInt() <= 0) {
            // The row keeps user and program as the context holds them; only the searches
            // normalise them.
            SQuery &ins = *QryGnDlogeIns;
            ins.ParamByName(QStringLiteral("PST_ACT_USUA")).AsString = gStCodUsua;
            ins.ParamByName(QStringLiteral("PDT_ACT_HORA")).AsDateTime = Now();
            ins.ParamByName(QStringLiteral("PST_ACT_ESTA")).AsString = QStringLiteral("A");
            ins.ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = gSmCodigoEmpresa;
            ins.ParamByName(QStringLiteral("PIN_RMT_LOGP")).AsInteger = gInRmtLogP;
            ins.ParamByName(QStringLiteral("PST_COD_USUA")).AsString = gStCodUsua;
            ins.ParamByName(QStringLiteral("PST_COD_PROG")).AsString = gStCodProg;
            ins.ParamByName(QStringLiteral("PDT_FEC_PROC")).AsDateTime = gDtFecProc;
            // The parameter exists only in the Oracle statement, so its presence is tested instead
            // of the engine.
            if (TParam *rmt = ins.Params.FindParam(QStringLiteral("PIN_RMT_ERRO")))
                rmt->AsInteger = 0;
            ins.ParamByName(QStringLiteral("PIN_RMT_THRD")).AsInteger = gInRmtThrd;
            ins.ParamByName(QStringLiteral("PST_TXT_ERRO")).AsString = corto;
            ins.ExecSQL();
        } else {
            SQuery &upd = *QryUpdGnDloge;
            // The append takes the whole text; the cut applies only to the message that creates
            // the row.
            upd.ParamByName(QStringLiteral("PST_TXT_ERRO")).AsString = texto;
            upd.ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = gSmCodigoEmpresa;
            upd.ParamByName(QStringLiteral("PIN_RMT_LOGP")).AsInteger = gInRmtLogP;
            upd.ParamByName(QStringLiteral("PST_COD_USUA")).AsString = recortarMayusculas(gStCodUsua);
            upd.ParamByName(QStringLiteral("PST_COD_PROG")).AsString = recortarMayusculas(gStCodProg);
            upd.ParamByName(QStringLiteral("PIN_RMT_THRD")).AsInteger = gInRmtThrd;
            upd.ExecSQL();
        }
    } catch (const Exception &e) {
        // Callers get one exception type for a failed write, with the original message after the
        // prefix.
        throw EDatabaseError(QStringLiteral("Error GrabarLog: ") + e.Message());
    }
}

// Puts the code in bold before the message: code 12 with "Falta" is stored as "<b>12</b>  Falta".
// The tags count towards the limit, so with that code a new row has room for 1013 characters of
// message, 1024 less 11.
void TDtmGnLibre::GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro)
{
    const QString mensaje = QuitarPrefijosMotor(pStMenErro);
    grabarEnBase(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral("</b>  ") + mensaje, true);
}

// Writes the message without a code and without cutting it.
void TDtmGnLibre::GrabarLogQ2(const QString &pStMenErro) { grabarEnBase(QuitarPrefijosMotor(pStMenErro), false); }

// Adds one message to the client list, cut to the width of its field. It leaves gBoIndErro alone;
// the Cli methods raise it themselves.
void TDtmGnLibre::agregarCliente(const QString &texto)
{
    // Prepared only when not yet open, because prepararListaCliente would erase the messages
    // already gathered.
    if (!CdsRptErrores || !CdsRptErrores->Active())
        prepararListaCliente();
    CdsRptErrores->Append();
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(texto.left(kLargoMensaje));
    CdsRptErrores->Post();
}

// Client-side counterpart of GrabarLog, with the same bold code. It writes nothing to the
// database, so the InicLog without arguments is enough before it.
void TDtmGnLibre::GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro)
{
    gBoIndErro = true;
    const QString mensaje = QuitarPrefijosMotor(pStMenErro);
    agregarCliente(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral("</b>  ") + mensaje.trimmed());
}

// Client-side counterpart of GrabarLogQ2, though here the text is trimmed and cut to the field's
// width.
void TDtmGnLibre::GrabarLogQ2Cli(const QString &pStMenErro)
{
    gBoIndErro = true;
    agregarCliente(QuitarPrefijosMotor(pStMenErro).trimmed());
}

// Sends the cached rows and commits them when the result is 0. Another result is not turned into
// an exception, so a refused batch does not by itself stop the run.
void TDtmGnLibre::AplicarLogCache()
{
    if (!QryInsGnDlogeCache->UpdatesPending())
        return;
    // A refused batch stays pending; the next apply tries it again.
    if (QryInsGnDlogeCache->ApplyUpdates(-1) == 0)
        QryInsGnDlogeCache->CommitUpdates();
}

// Adds the messages of an XML list to the client list, after those already there. Each is cut like
// any other client message, and gBoIndErro is not changed.
void TDtmGnLibre::CopiarErrores(const QString &pStErrores)
{
    CdsRptErrorAux->Close();
    CdsRptErrorAux->SetXMLData(pStErrores.toUtf8());
    if (!CdsRptErrores || !CdsRptErrores->Active())
        prepararListaCliente();
    for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next())
        agregarCliente(CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR")).GetAsString());
}

// Builds the file name from program and session: program "NOM/01" in session 7 gives NOM_01_7.txt,
// in the folder that ZeltoPaths::Map returns.
QString TDtmGnLibre::ArchivoErrores() const
{
    static const QRegularExpression noPermitidos(QStringLiteral("[^A-Za-z0-9_-]"));
    QString programa = gStCodProg.trimmed();
    // Replacing separators keeps the program code from changing the folder, and replacing % keeps
    // it from being taken as a placeholder by the second arg.
    programa.replace(noPermitidos, QStringLiteral("_"));
    // The program can be empty here, because abrirContexto clears it when the program master does
    // not know it.
    if (programa.isEmpty())
        programa = QStringLiteral("Proceso");
    return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Logs\\%1_%2.txt").arg(programa).arg(gInRmtLogP));
}

// Adds a line to the run's error file, which is opened by the first call and stays open. The name
// is computed only while the file is closed, so a later change of context goes on writing to the
// same file.
void TDtmGnLibre::GrabarTitulo(const QString &pStMenErro)
{
    if (!gTxArcErro.isOpen()) {
        gTxArcErro.setFileName(ArchivoErrores());
        QDir().mkpath(QFileInfo(gTxArcErro.fileName()).absolutePath());
        // Append keeps the text of earlier runs with the same program and session.
        if (!gTxArcErro.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw EInOutError(QStringLiteral("No fue posible abrir el archivo de errores %1: %2")
                                  .arg(gTxArcErro.fileName(), gTxArcErro.errorString()));
    }
    const QByteArray linea = (pStMenErro + QStringLiteral(" \n")).toUtf8();
    // Flushing after each line makes a write error surface in this call and not in a later one.
    if (gTxArcErro.write(linea) != linea.size() || !gTxArcErro.flush())
        throw EInOutError(QStringLiteral("No fue posible escribir en el archivo de errores %1: %2")
                              .arg(gTxArcErro.fileName(), gTxArcErro.errorString()));
}

// Only returns the closing time; it neither applies the cached rows nor closes the error file.
void TDtmGnLibre::CerrarLog(TDateTime /*pDtHorInic*/, TDateTime &pDtHorFina) { pDtHorFina = Now(); }

namespace {

// Runs a statement with its values through the server's "EjecutarSQL"; a result of 1 stops with the prefix
// and the server's text.
void ejecutarEnServidor(IRemoteServer *conexion, const QString &sentencia, const QVector<Variant> &valores,
                        const QString &prefijo)
{
    if (!conexion)
        throw EDatabaseError(QStringLiteral("Falta la conexión remota"));
    // The statement goes first and its values follow, in the order in which the parameters appear
    // in it.
    QVector<Variant> arreglo{sentencia};
    arreglo += valores;
    QVector<Variant> argumentos{Variant(arreglo), Variant(), Variant(QString())};
    const Variant resultado = conexion->AppServerInterface()->call(QStringLiteral("EjecutarSQL"), argumentos);
    // Only a 1 is a failure here; an empty result passes. DiviPol differs: there everything but 0
    // fails.
    if (!resultado.IsClear() && resultado == Variant(1))
        throw EDatabaseError(prefijo + argumentos[2].DisplayText());
}

} // namespace

// Deletes the log of one run for all its threads, as the condition does not mention RMT_THRD.
void TDtmGnLibre::LimpiarLogErrores(IRemoteServer *pDcomCnction, std::int16_t pSmCodEmpr, std::int32_t pInSessionID,
                                    const QString &pStCodUsua, const QString &pStCodProg)
{
    const QVector<Variant> valores{Variant::FromSmallint(pSmCodEmpr), Variant(int(pInSessionID)),
                                   recortarMayusculas(pStCodUsua), recortarMayusculas(pStCodProg)};
    // Shared by both deletes, so the four values above serve for either table and must keep this
    // order.
    const QString condicion = QStringLiteral(
        "  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = "
        "UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
    // The detail goes before the log itself. These are two separate calls, and an error in the
    // first stops before the second.
    ejecutarEnServidor(pDcomCnction, QStringLiteral(" DELETE FROM GN_DLOGE") + condicion, valores,
                       QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
    ejecutarEnServidor(pDcomCnction, QStringLiteral(" DELETE FROM GN_LOGPR") + condicion, valores,
                       QStringLiteral("Error al Borrar el Log de Errores: "));
}

// Deletes the process record of a run. User and program are sent as received, without the trimming
// done in LimpiarLogErrores; the condition only ignores case.
void TDtmGnLibre::LimpiarRegistroProc(IRemoteServer *pDcomCnction, std::int16_t pSmCodEmpr, std::int32_t pInSessionID,
                                      const QString &pStCodUsua, const QString &pStCodProg)
{
    ejecutarEnServidor(pDcomCnction,
                       QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
                                      ":PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        "
                                      "(UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "),
                       {Variant::FromSmallint(pSmCodEmpr), Variant(int(pInSessionID)), pStCodUsua, pStCodProg},
                       QStringLiteral("Error al Borrar el Registro del Proceso: "));
}

// Gives the error report its variables by name, in any case. An unknown name leaves Value
// untouched. A title of exactly one blank is replaced by "Reporte Errores", while an empty one is
// passed as it is.
void TDtmGnLibre::RptErroresGetValue(const QString &VarName, Variant &Value) const
{
    if (VarName.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
        Value = gStCodUsua;
    else if (VarName.compare(QLatin1String("gStNomProg"), Qt::CaseInsensitive) == 0)
        Value = gStCodProg;
    else if (VarName.compare(QLatin1String("gStTituloReporte"), Qt::CaseInsensitive) == 0)
        Value = gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    else if (VarName.compare(QLatin1String("gStRptDefinicion"), Qt::CaseInsensitive) == 0)
        Value = gStRptDefinicion;
}

} // namespace zelto
