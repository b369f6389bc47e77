// Exports of the master form: the fields each export takes, the text, XML and Excel files read back, the
// chooser driven as a user does, and a failed export that leaves the user's file as it was.
#include "FormaMaestroFixture.h"
#include "support/EntradaZip.h"
#include "support/LibroLeido.h"

#include "framework/FormaMaestroExportar.h"
#include "support/TextosRecortados.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataPacketXml.h"
#include "platform/data/Field.h"
#include "platform/ui/maker/TZsListCodigo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolButton>

namespace {

// The exports go to the folder that sobrantes inspects, so a temporary file left beside one of
// them is found.
QString rutaPrueba(const QString &nombre) { return QDir(test::privateRoot()).filePath(nombre); }

// A file that cannot be opened reads as empty, so a comparison with content that is not empty also
// proves that the file exists.
QByteArray leer(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using test::entradaZip;

//! What an mdbtools reader prints for a database (its exit code checked).
QString mdbtools(const QStringList &args)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    // A tool that is missing, hangs for a minute, crashes or returns an error gives a text
    // starting with "falló: ". The caller's comparison then fails with the tool's own message in
    // the output instead of an empty result.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("falló: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

//! The rows of a table as mdb-export gives them, the header first; tab-separated, nulls as "NULL".
QList<QStringList> filasAccess(const QString &archivo, const QString &tabla)
{
    QList<QStringList> filas;
    // Quoting is switched off and nulls have a word of their own, which keeps a null apart from an
    // empty text. Binary values come as hexadecimal and dates in one fixed form. The rows are cut
    // at line ends and tabs, so the test data must hold neither.
    const QString salida = mdbtools({QStringLiteral("mdb-export"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\t"),
                                     QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-b"), QStringLiteral("hex"),
                                     QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), archivo, tabla});
    for (const QString &linea : salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        filas << linea.split(QLatin1Char('\t'));
    return filas;
}

//! Files beside the exports that are not the exports (temporary names left behind).
QStringList sobrantes()
{
    // Temporary files are hidden names ending in a dot and six characters, the form Qt gives them;
    // the first pattern catches a template whose X's were not replaced. Without QDir::Hidden the
    // names with a leading dot would not be listed on Unix, and the check would pass whatever was
    // left behind.
    return QDir(test::privateRoot()).entryList(QStringList{QStringLiteral(".*.XXXXXX*"), QStringLiteral(".*.??????")},
                                               QDir::Files | QDir::Hidden);
}

//! A dataset in memory with every kind of field the exports tell apart.
std::unique_ptr<TClientDataSet> datosEnMemoria()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setObjectName(QStringLiteral("CdsPrueba"));
    // Each field stands for one rule: ACT_USUA is an audit field, FOT_EMPL a blob, OBS_EMPL a
    // memo, COD_OCUL is hidden and DOBLE_SEM is calculated. Some fields have labels and others
    // none, so that the headers can be told from the field names.
    ds->AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 8);
    ds->AddField(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 40).SetDisplayLabel(QStringLiteral("Nombre"));
    ds->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftFloat).SetDisplayLabel(QStringLiteral("Semanas"));
    ds->AddField(QStringLiteral("FEC_INGR"), TFieldType::ftDate).SetDisplayLabel(QStringLiteral("Ingreso"));
    ds->AddField(QStringLiteral("FOT_EMPL"), TFieldType::ftBlob);
    ds->AddField(QStringLiteral("OBS_EMPL"), TFieldType::ftMemo);
    ds->AddField(QStringLiteral("COD_OCUL"), TFieldType::ftString, 4).SetVisible(false);
    ds->AddField(QStringLiteral("CAS_CONT"), TFieldType::ftInteger);
    ds->AddField(QStringLiteral("DOBLE_SEM"), TFieldType::ftFloat, 0, fkCalculated);
    // The calculated value is twice the weeks: 1250.5 in the first record gives the 2501 that the
    // workbook test looks for.
    ds->OnCalcFields = [](TDataSet *d) { d->FieldByName(QStringLiteral("DOBLE_SEM")).SetAsFloat(d->FieldByName(QStringLiteral("SEM_COTO")).GetAsFloat() * 2); };
    ds->CreateDataSet();
    const auto fila = [&](const QString &usuario, const QString &nombre, double semanas, TDateTime ingreso) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ACT_USUA")).SetAsString(usuario);
        // A null name leaves the field unassigned, so the second record has a real null there.
        // FOT_EMPL and COD_OCUL are not assigned in either record.
        if (!nombre.isNull())
            ds->FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(nombre);
        ds->FieldByName(QStringLiteral("SEM_COTO")).SetAsFloat(semanas);
        ds->FieldByName(QStringLiteral("FEC_INGR")).SetAsDateTime(ingreso);
        ds->FieldByName(QStringLiteral("OBS_EMPL")).SetAsString(QStringLiteral("nota"));
        ds->FieldByName(QStringLiteral("CAS_CONT")).SetAsInteger(7);
        ds->Post();
    };
    fila(QStringLiteral("DEMO"), QStringLiteral("Peña Núñez"), 1250.5, EncodeDate(2001, 3, 9));
    fila(QStringLiteral("DEMO"), QString(), 80, EncodeDate(1999, 12, 31));
    // The callers rely on starting at record 1; the exports must return to wherever the dataset
    // stood.
    ds->First();
    return ds;
}

// Reduces the fields to their names in the order given, so the comparisons check the order as well
// as the content.
QStringList nombres(const QList<TField *> &campos)
{
    QStringList n;
    for (const TField *c : campos)
        n << c->FieldName();
    return n;
}

TEST(ExportarReglas, FieldsOfferedByExportAndUserType)
{
    FormatSettingsGuard formato;
    auto ds = datosEnMemoria();
    struct Caso { TDestinoExportacion destino; const char *tipo; QStringList campos; };
    const QStringList comunes{"NOM_EMPL", "SEM_COTO", "FEC_INGR", "OBS_EMPL", "CAS_CONT"};
    const Caso casos[] = {
        {TDestinoExportacion::Excel, "D", comunes + QStringList{"DOBLE_SEM"}},
        {TDestinoExportacion::Excel, "C", comunes + QStringList{"DOBLE_SEM"}},
        {TDestinoExportacion::Excel, "A", QStringList{"ACT_USUA"} + comunes + QStringList{"DOBLE_SEM"}},
        {TDestinoExportacion::Access, "D", comunes},
        {TDestinoExportacion::Access, "A", QStringList{"ACT_USUA"} + comunes},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nombres(CamposOfrecidosExportar(*ds, c.destino, QString::fromLatin1(c.tipo))), c.campos) << c.tipo;
    // The text export takes every data field, hidden ones too, but no binary one; the audit fields only for the auditor.
    const QStringList texto{"NOM_EMPL", "SEM_COTO", "FEC_INGR", "OBS_EMPL", "COD_OCUL", "CAS_CONT"};
    EXPECT_EQ(nombres(CamposExportarTexto(*ds, false)), texto);
    EXPECT_EQ(nombres(CamposExportarTexto(*ds, true)), QStringList{"ACT_USUA"} + texto);
}

TEST(ExportarReglas, TextFileHoldsEveryRecordInAnsiWithTabsAndCrLf)
{
    FormatSettingsGuard formato;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    auto ds = datosEnMemoria();
    ds->Next();   // the walk starts at the first record and comes back here
    const QString archivo = rutaPrueba(QStringLiteral("reglas.txt"));
    ExportarTexto(*ds, false, archivo);
    // A record whose first value is empty starts its line with a tab; empty values keep their tabs.
    const QByteArray esperado = QByteArray("Pe\xF1" "a N\xFA\xF1" "ez\t1250,5\t09/03/2001\tnota\t\t7\r\n") + "\t80\t31/12/1999\tnota\t\t7\r\n";
    EXPECT_EQ(leer(archivo), esperado);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(sobrantes(), QStringList());

    // A picture's bytes, a memo of several lines and characters 1252 lacks: still one line per record,
    // with "?" where a character has no byte.
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("FOT_EMPL")).SetAsBytes(QByteArray("\x89PNG\x00\n\r\n\t", 9));
    ds->FieldByName(QStringLiteral("OBS_EMPL")).SetAsString(QStringLiteral("línea 1\r\nlínea\t2\n€ \u0101 \U0001F600"));
    ds->Post();
    ExportarTexto(*ds, false, archivo);
    const QByteArray bytes = leer(archivo);
    EXPECT_EQ(bytes.count("\r\n"), 2) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_TRUE(bytes.startsWith(QByteArray("Pe\xF1" "a N\xFA\xF1" "ez\t1250,5\t09/03/2001\tl\xEDnea 1  l\xEDnea 2 \x80 ? ?\t\t7\r\n")))
        << bytes.toStdString();
}

TEST(ExportarReglas, FailedExportLeavesTheUsersFileAsItWas)
{
    auto ds = datosEnMemoria();
    const QString archivo = rutaPrueba(QStringLiteral("anterior.txt"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenido anterior");
    }
    // Reading stops with an error on the second record.
    int pasos = 0;
    // The error comes on the second move of the cursor, when the export is already under way. It
    // must still leave the old file in place, switch the controls back on and remove its temporary
    // file.
    ds->AfterScroll = [&pasos](TDataSet *) {
        if (++pasos == 2)
            throw EDatabaseError(QStringLiteral("lectura interrumpida"));
    };
    EXPECT_THROW(ExportarTexto(*ds, false, archivo), EDatabaseError);
    EXPECT_EQ(leer(archivo), QByteArray("contenido anterior"));
    EXPECT_FALSE(ds->ControlsDisabled());
    // The handler has to go before the next calls, which move through the same dataset and must
    // fail for their own reasons only.
    ds->AfterScroll = nullptr;
    // A listed field that does not exist stops the workbook before anything is written.
    EXPECT_THROW(ExportarLibroExcel(*ds, {QStringLiteral("NOM_EMPL"), QStringLiteral("NO_EXISTE")}, archivo), EDatabaseError);
    EXPECT_EQ(leer(archivo), QByteArray("contenido anterior"));
    // A folder that does not exist.
    EXPECT_THROW(ExportarTexto(*ds, false, rutaPrueba(QStringLiteral("no/existe/x.txt"))), EInOutError);
    EXPECT_EQ(sobrantes(), QStringList());
    // A text longer than a cell of Excel holds is refused, with the cell it would go to.
    ds->First();
    // The long text goes into the second record and the second column. With the header in row 1
    // that is cell B3, the one named in the message. Its 32,768 characters are one over the limit.
    ds->Next();
    ds->Edit();
    ds->FieldByName(QStringLiteral("OBS_EMPL")).SetAsString(QString(32768, QLatin1Char('x')));
    ds->Post();
    try {
        ExportarLibroExcel(*ds, {QStringLiteral("NOM_EMPL"), QStringLiteral("OBS_EMPL")}, archivo);
        ADD_FAILURE() << "a text over 32,767 characters was written";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message().toStdString(),
                  QStringLiteral("No se pudo escribir el libro de Excel \"%1\": el texto de la celda B3 tiene 32.768 caracteres "
                                 "y una celda de Excel admite a lo sumo 32.767.").arg(archivo).toStdString());
    }
    EXPECT_EQ(leer(archivo), QByteArray("contenido anterior"));
}

TEST(ExportarReglas, WorkbookHoldsHeadersNumbersDatesAndTexts)
{
    FormatSettingsGuard formato;
    auto ds = datosEnMemoria();
    const QString archivo = rutaPrueba(QStringLiteral("reglas.xlsx"));
    ExportarLibroExcel(*ds, {QStringLiteral("SEM_COTO"), QStringLiteral("NOM_EMPL"), QStringLiteral("FEC_INGR"), QStringLiteral("DOBLE_SEM")}, archivo);
    // Texts stand in the workbook's shared strings, while numbers and dates stand in the sheet
    // itself, so each kind is looked for in its own part. A header is the field's label, or its
    // name when it has none, as with DOBLE_SEM.
    const QString textos = QString::fromUtf8(entradaZip(archivo, "xl/sharedStrings.xml"));
    for (const char *t : {"Semanas", "Nombre", "Ingreso", "DOBLE_SEM", "Peña Núñez"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << textos.toStdString();
    const QString hoja = QString::fromUtf8(entradaZip(archivo, "xl/worksheets/sheet1.xml"));
    // One header row and two records.
    EXPECT_EQ(hoja.count(QStringLiteral("<row ")), 3) << hoja.toStdString();
    EXPECT_TRUE(hoja.contains(QStringLiteral("<v>1250.5</v>")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("<v>2501</v>")));   // the calculated field
    // For dates from March 1900 on, the day count of a TDateTime is the same number that Excel
    // uses, so 9 March 2001 is written as 36959 without conversion.
    EXPECT_TRUE(hoja.contains(QStringLiteral("<v>%1</v>").arg(EncodeDate(2001, 3, 9))));   // a date is its day count
    // The empty name of the second record is a blank cell: row 3 has no cell in column B.
    EXPECT_FALSE(hoja.contains(QStringLiteral("r=\"B3\"")));
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST(ExportarReglas, DatesBefore1900AreTextAndLaterOnesDatesAsASpreadsheetReadsThem)
{
    FormatSettingsGuard formato;
    auto ds = datosEnMemoria();
    // Dates Excel counts differently (January and February 1900) or cannot show at all (before 1900).
    const TDateTime fechas[] = {EncodeDate(1899, 12, 31), EncodeDate(1850, 7, 20), EncodeDate(1900, 1, 1), EncodeDate(1900, 2, 28),
                                EncodeDate(1900, 3, 1), EncodeDate(2001, 3, 9)};
    ds->Last();
    for (const TDateTime f : fechas) {
        ds->Append();
        ds->FieldByName(QStringLiteral("FEC_INGR")).SetAsDateTime(f);
        ds->Post();
    }
    const QString archivo = rutaPrueba(QStringLiteral("fechas.xlsx"));
    ExportarLibroExcel(*ds, {QStringLiteral("FEC_INGR")}, archivo);
    QString error;
    const QJsonObject libro = test::libroLeido(archivo, &error);
    if (libro.isEmpty())
        GTEST_SKIP() << error.toStdString();
    const QJsonArray filas = libro[QStringLiteral("hojas")][0][QStringLiteral("filas")].toArray();
    ASSERT_EQ(filas.size(), 1 + 2 + 6);
    struct Esperado { const char *texto; bool fecha; };
    const Esperado esperados[] = {{"31/12/1899", false}, {"20/07/1850", false}, {"01/01/1900", true},
                                  {"28/02/1900", true}, {"01/03/1900", true}, {"09/03/2001", true}};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject celda = filas[3 + i][0].toObject();
        SCOPED_TRACE(esperados[i].texto);
        EXPECT_EQ(celda[QStringLiteral("v")].toString(), QString::fromLatin1(esperados[i].texto));
        EXPECT_EQ(celda[QStringLiteral("fecha")].toBool(), esperados[i].fecha);
        EXPECT_EQ(celda[QStringLiteral("t")].toString(), esperados[i].fecha ? "d" : "s");
    }
}

TEST(ExportarReglas, AccessDatabaseOfTheChosenFieldsInTheirOrder)
{
    FormatSettingsGuard formato;
    auto ds = datosEnMemoria();
    ds->Last();
    ds->Edit();
    // The explicit length of 5 keeps the zero byte at the end, which a plain C string would lose.
    // It has to come back as the final 00 of 89504E4700.
    ds->FieldByName(QStringLiteral("FOT_EMPL")).SetAsBytes(QByteArray("\x89PNG\x00", 5));
    ds->Post();
    ds->First();
    const QString archivo = rutaPrueba(QStringLiteral("reglas.mdb"));
    // The list sets the order of the columns, which is not the dataset's. FOT_EMPL is accepted
    // here although the chooser never offers it: the choice of fields is made before this
    // function.
    ExportarBaseAccess(*ds, {"CAS_CONT", "NOM_EMPL", "SEM_COTO", "FEC_INGR", "OBS_EMPL", "FOT_EMPL"}, QStringLiteral("NM_DIPRE"), archivo);
    EXPECT_EQ(mdbtools({QStringLiteral("mdb-tables"), QStringLiteral("-1"), archivo}).trimmed(), QStringLiteral("NM_DIPRE"));
    const QString esquema = mdbtools({QStringLiteral("mdb-schema"), archivo});
    // The size of the text column comes from the field's own size, 40, and a blob becomes an OLE
    // column.
    EXPECT_TRUE(esquema.contains(QStringLiteral("[NOM_EMPL]\t\t\tText (40)"))) << esquema.toStdString();
    EXPECT_TRUE(esquema.contains(QStringLiteral("[FOT_EMPL]\t\t\tOLE"))) << esquema.toStdString();
    const QList<QStringList> filas = filasAccess(archivo, QStringLiteral("NM_DIPRE"));
    ASSERT_EQ(filas.size(), 3);
    // The Access columns carry the field names, where the Excel headers show the labels.
    EXPECT_EQ(filas[0], (QStringList{"CAS_CONT", "NOM_EMPL", "SEM_COTO", "FEC_INGR", "OBS_EMPL", "FOT_EMPL"}));
    EXPECT_EQ(filas[1], (QStringList{"7", QStringLiteral("Peña Núñez"), "1250.5", "2001-03-09 00:00:00", "nota", "NULL"}));
    EXPECT_EQ(filas[2], (QStringList{"7", "NULL", "80", "1999-12-31 00:00:00", "nota", "89504E4700"}));
    // The current record is where it was.
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST(ExportarReglas, AccessRefusesAValueItCannotHoldBeforeWritingAnything)
{
    FormatSettingsGuard formato;
    auto ds = datosEnMemoria();
    ds->Append();
    ds->FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(QStringLiteral("Antiguo"));
    // EncodeDate takes the year as written, so this is the year 50 and not 1950. The record is the
    // third of the dataset, the number that the message must give.
    ds->FieldByName(QStringLiteral("FEC_INGR")).SetAsDateTime(EncodeDate(50, 6, 1)); // before the year 100
    ds->Post();
    const QString archivo = rutaPrueba(QStringLiteral("rechazada.mdb"));
    // A file left by an earlier run would defeat the check that a refused export creates nothing.
    QFile::remove(archivo);
    try {
        ExportarBaseAccess(*ds, {"NOM_EMPL", "FEC_INGR"}, QStringLiteral("NM_DIPRE"), archivo);
        ADD_FAILURE() << "exported";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede exportar a MS Access el registro 3, columna \"FEC_INGR\": la fecha")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST(ExportarReglas, AccessKeepsLargeIntegersExactOrRefusesThem)
{
    FormatSettingsGuard formato;
    TClientDataSet ds;
    ds.AddField(QStringLiteral("NRO_GRAN"), TFieldType::ftLargeint);
    ds.AddField(QStringLiteral("IND_ACTI"), TFieldType::ftBoolean);
    ds.CreateDataSet();
    // Up to 2^53 in either direction a double holds every whole number exactly, so both limits
    // must come back digit for digit.
    for (const std::int64_t v : {std::int64_t(1) << 53, -(std::int64_t(1) << 53)}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("NRO_GRAN")).SetAsLargeInt(v);
        ds.FieldByName(QStringLiteral("IND_ACTI")).SetAsBoolean(true);
        ds.Post();
    }
    ds.Append();
    ds.Post(); // all null: a Yes/No without value reads as No
    const QString archivo = rutaPrueba(QStringLiteral("grandes.mdb"));
    ExportarBaseAccess(ds, {"NRO_GRAN", "IND_ACTI"}, QStringLiteral("GRANDES"), archivo);
    const QList<QStringList> filas = filasAccess(archivo, QStringLiteral("GRANDES"));
    ASSERT_EQ(filas.size(), 4);
    EXPECT_EQ(filas[1], (QStringList{"9007199254740992", "1"}));
    EXPECT_EQ(filas[2], (QStringList{"-9007199254740992", "1"}));
    EXPECT_EQ(filas[3], (QStringList{"NULL", "0"}));

    ds.Append();
    // 2^53 + 1 is the first whole number a double cannot hold: stored as one it would turn into
    // 9007199254740992. The export refuses it, and the message shows the exact 9007199254740993.
    ds.FieldByName(QStringLiteral("NRO_GRAN")).SetAsLargeInt((std::int64_t(1) << 53) + 1);
    ds.Post();
    try {
        ExportarBaseAccess(ds, {"NRO_GRAN"}, QStringLiteral("GRANDES"), archivo);
        ADD_FAILURE() << "exported";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede exportar a MS Access el registro 4, columna \"NRO_GRAN\": 9007199254740993")))
            << e.Message().toStdString();
    }
}

TEST(ExportarReglas, PartsOfTheMasterQueryTheModuleQueryReuses)
{
    struct Caso { const char *sql, *condicion, *orden; };
    for (const Caso &c : {Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = :P1 AND 1=0", "WHERE A.COD_EMPR = :P1 AND 1=0", ""},
                          Caso{"SELECT * FROM T A where A.X = 1  order by A.COD_EMPL DESC ", "where A.X = 1", "order by A.COD_EMPL DESC"},
                          Caso{"SELECT * FROM T ORDER BY 1", "", "ORDER BY 1"},
                          Caso{"SELECT * FROM T", "", ""}}) {
        // Both results start as "x" so that a part missing from the statement has to be emptied,
        // not merely left alone. The parts keep their letter case, lose the blanks around them,
        // and the condition ends where ORDER BY begins.
        QString condicion = QStringLiteral("x"), orden = QStringLiteral("x");
        PartesConsultaExportar(QString::fromLatin1(c.sql), condicion, orden);
        EXPECT_EQ(condicion, QString::fromLatin1(c.condicion)) << c.sql;
        EXPECT_EQ(orden, QString::fromLatin1(c.orden)) << c.sql;
    }
}

// ---- The commands of the form -----------------------------------------------------------------------

class ExportarTest : public FormaMaestroTest
{
protected:
    void SetUp() override
    {
        FormaMaestroTest::SetUp();
        // The chooser is answered by the test's script.
        atenderModal = [this](QWidget &w) {
            if (w.objectName() != QLatin1String("FrmExcelex"))
                return false;
            auto *datos = w.findChild<TZsListCodigo *>(QStringLiteral("LstCdgDatos"));
            tituloSelector = w.windowTitle();
            recortadosSelector = test::TextosRecortados(w) + test::VistasRecortadas(w);
            ofrecidos = datos->Codigos();
            EXPECT_TRUE(w.findChild<TZsListCodigo *>(QStringLiteral("LstCdgSeleccion"))->Codigos().isEmpty());
            if (elegir)
                elegir(w, *datos);
            w.findChild<QPushButton *>(aceptarSelector ? QStringLiteral("BtnAceptar") : QStringLiteral("BtnCerrar"))->click();
            return true;
        };
    }

    // The widgets are found by object name and used without a check, so renaming a button or a
    // list in the form breaks these helpers.
    static void pulsar(QWidget &dialogo, const char *boton) { dialogo.findChild<QToolButton *>(QString::fromLatin1(boton))->click(); }
    // Marks are added to those already set, and the button pressed afterwards moves all the marked
    // entries at once.
    static void marcar(TZsListCodigo &lista, const QStringList &codigos)
    {
        for (const QString &c : codigos)
            lista.SetSelected(lista.IndexOfCodigo(c), true);
    }

    QAction *accionExportar(const QString &nombre) const { return forma->findChild<QAction *>(nombre); }

    // What the test does in the chooser before it is closed; left empty, nothing is chosen.
    // aceptarSelector then decides between accepting and closing.
    std::function<void(QWidget &, TZsListCodigo &)> elegir;
    bool aceptarSelector = true;
    // This and ofrecidos hold what the last chooser showed. They stay empty as long as none has
    // opened, which the tests use as proof that an export stopped earlier.
    QString tituloSelector;
    QStringList ofrecidos;
    QStringList recortadosSelector;  //!< texts of the chooser that did not fit
};

TEST_F(ExportarTest, ExcelThroughTheChooserInTheOrderOfTheClicks)
{
    ASSERT_TRUE(demoListo(true));
    const QString archivo = rutaPrueba(QStringLiteral("maestro.xlsx"));
    dialogs->QueueFileName(archivo);
    // SEM_COTO is moved on its own first, so it must lead although it is sixth in the available
    // list. The other three go over together and keep their list order behind it.
    elegir = [](QWidget &w, TZsListCodigo &datos) {
        marcar(datos, {QStringLiteral("SEM_COTO")});
        pulsar(w, "SpdBttnAsociaUno");
        marcar(datos, {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("REG_AFIL")});
        pulsar(w, "SpdBttnAsociaUno");
        // One taken back: it returns to the end of the available fields.
        auto *seleccion = w.findChild<TZsListCodigo *>(QStringLiteral("LstCdgSeleccion"));
        marcar(*seleccion, {QStringLiteral("REG_AFIL")});
        pulsar(w, "SpdBttnDisponerUno");
        EXPECT_EQ(datos.Codigos().last(), QStringLiteral("REG_AFIL"));
    };
    const int antes = erroresMostrados();
    forma->SpExportaExcel->click();
    EXPECT_EQ(tituloSelector, QStringLiteral("Zelto HCM - Exportar Excel"));
    // A type "D" user is not offered the audit fields.
    EXPECT_EQ(ofrecidos, (QStringList{"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_INTE", "REG_AFIL", "SEM_COTO", "CAS_CONT"}));
    EXPECT_TRUE(recortadosSelector.isEmpty()) << recortadosSelector.join(QLatin1Char('\n')).toStdString();
    // ASSERT is needed because the next line reads the first entry.
    ASSERT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_EQ(dialogs->FileDialogs()[0].DefaultExt, QStringLiteral("xlsx"));
    const QString textos = QString::fromUtf8(entradaZip(archivo, "xl/sharedStrings.xml"));
    const QString hoja = QString::fromUtf8(entradaZip(archivo, "xl/worksheets/sheet1.xml"));
    EXPECT_EQ(hoja.count(QStringLiteral("<row ")), maestro->RecordCount() + 1);
    // Three columns, in the order chosen.
    EXPECT_TRUE(hoja.contains(QStringLiteral("r=\"C1\"")));
    EXPECT_FALSE(hoja.contains(QStringLiteral("r=\"D1\"")));
    // The shared strings list texts in the order of their first use, and the headers are written
    // first. The positions of the three names therefore show the order of the columns.
    const int semanas = textos.indexOf(QStringLiteral("<t>SEM_COTO</t>"));
    const int empleado = textos.indexOf(QStringLiteral("<t>COD_EMPL</t>"));
    const int contrato = textos.indexOf(QStringLiteral("<t>NRO_CONT</t>"));
    EXPECT_TRUE(semanas >= 0 && semanas < empleado && empleado < contrato) << textos.toStdString();
    // The field that was taken back must leave no trace, not even a header.
    EXPECT_FALSE(textos.contains(QStringLiteral("REG_AFIL")));
    // The first record's weeks are a number cell, not a text.
    EXPECT_TRUE(hoja.contains(QStringLiteral("<c r=\"A2\"><v>"))) << hoja.left(600).toStdString();
    // The workbook is left open in the spreadsheet program.
    ASSERT_EQ(urls.size(), 1);
    // The request to open the workbook is captured by the fixture, so the test can compare the
    // path.
    EXPECT_EQ(urls[0].toLocalFile(), archivo);
    EXPECT_EQ(erroresMostrados(), antes);
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST_F(ExportarTest, ExcelChooserClosedOrNameRefusedWritesNothing)
{
    ASSERT_TRUE(demoListo(true));
    const QString archivo = rutaPrueba(QStringLiteral("nada.xlsx"));
    QFile::remove(archivo);
    // All the fields are chosen before the dialog is closed, so the only reason for writing
    // nothing is that it was not accepted.
    elegir = [](QWidget &w, TZsListCodigo &) { pulsar(w, "SpdBttnAsociaTodo"); };
    aceptarSelector = false;
    forma->SpExportaExcel->click();
    EXPECT_EQ(ofrecidos.size(), 7);
    EXPECT_TRUE(dialogs->FileDialogs().isEmpty());
    // Accepted, but no file name given.
    aceptarSelector = true;
    accionExportar(QStringLiteral("MnuIExportarExcel"))->trigger();
    // The count covers both runs: the closed chooser never got as far as asking for a name, and
    // the accepted one asked once. With no name queued, the scripted dialog answers as if it were
    // cancelled.
    EXPECT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(ExportarTest, AuditorIsOfferedTheAuditFields)
{
    // The "A" after the leading 1 makes the demo user an auditor. The rows have to be fetched
    // first, because without records the export ends before the chooser opens.
    arrancar(QStringLiteral("DEMO"), QStringLiteral("1ASSSSSSSSS"));
    ASSERT_EQ(forma->EstadoArranque(), TEstadoArranque::Listo);
    traerRegistros();
    aceptarSelector = false;
    forma->SpExportaExcel->click();
    EXPECT_EQ(ofrecidos.mid(0, 3), (QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA"}));
}

TEST_F(ExportarTest, ExcelWithoutRecordsSaysThereIsNothingToExport)
{
    // With false the form is ready but no records have been fetched. The refusal comes as an error
    // window before the chooser, so no fields are noted and no file name is asked for.
    ASSERT_TRUE(demoListo(false));
    const int antes = erroresMostrados();
    forma->SpExportaExcel->click();
    EXPECT_TRUE(ofrecidos.isEmpty());
    EXPECT_EQ(erroresMostrados(), antes + 1);
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QStringLiteral("No ha seleccionado registros para Exportar."));
    EXPECT_TRUE(dialogs->FileDialogs().isEmpty());
}

TEST_F(ExportarTest, AccessThroughTheChooserInTheOrderOfTheClicks)
{
    ASSERT_TRUE(demoListo(true));
    const QString archivo = rutaPrueba(QStringLiteral("maestro.mdb"));
    dialogs->QueueFileName(archivo);
    elegir = [](QWidget &w, TZsListCodigo &datos) {
        marcar(datos, {QStringLiteral("SEM_COTO")});
        pulsar(w, "SpdBttnAsociaUno");
        marcar(datos, {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")});
        pulsar(w, "SpdBttnAsociaUno");
    };
    const int antes = erroresMostrados();
    forma->spAccessExport->click();
    EXPECT_EQ(tituloSelector, QStringLiteral("Zelto HCM - Exportar MS Access"));
    EXPECT_EQ(ofrecidos, (QStringList{"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_INTE", "REG_AFIL", "SEM_COTO", "CAS_CONT"}));
    ASSERT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_EQ(dialogs->FileDialogs()[0].DefaultExt, QStringLiteral("mdb"));
    EXPECT_EQ(erroresMostrados(), antes);
    // One table named after the master table, the chosen columns in the order of the clicks, every record.
    EXPECT_EQ(mdbtools({QStringLiteral("mdb-tables"), QStringLiteral("-1"), archivo}).trimmed(), QStringLiteral("NM_DIPRE"));
    // The first row read back holds the column names, so the records start at index 1 and the
    // total is one more than the master's.
    const QList<QStringList> filas = filasAccess(archivo, QStringLiteral("NM_DIPRE"));
    ASSERT_EQ(filas.size(), maestro->RecordCount() + 1);
    EXPECT_EQ(filas[0], (QStringList{"SEM_COTO", "COD_EMPL", "NRO_CONT"}));
    // The export leaves the master where it stood, so it is moved to the first record before it is
    // compared with the first exported row.
    maestro->First();
    EXPECT_EQ(filas[1][1], maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsString());
    EXPECT_EQ(filas[1][2], maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString());
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST_F(ExportarTest, AccessChooserClosedOrNoRecordsWritesNothing)
{
    ASSERT_TRUE(demoListo(false));
    forma->spAccessExport->click();
    EXPECT_TRUE(ofrecidos.isEmpty());
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QStringLiteral("No ha seleccionado registros para Exportar."));

    // Now that there are records the same command gets as far as the chooser, once closed and once
    // accepted without a name. Only the second asks for a file, hence the single file dialog at
    // the end.
    traerRegistros();
    aceptarSelector = false;
    accionExportar(QStringLiteral("MnuIExportarAccess"))->trigger();
    EXPECT_EQ(tituloSelector, QStringLiteral("Zelto HCM - Exportar MS Access"));
    EXPECT_TRUE(dialogs->FileDialogs().isEmpty());
    // Accepted, but no file name given.
    aceptarSelector = true;
    elegir = [](QWidget &w, TZsListCodigo &) { pulsar(w, "SpdBttnAsociaTodo"); };
    forma->spAccessExport->click();
    EXPECT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST_F(ExportarTest, WithoutThePrintRightTheAccessButtonAndItemAreOff)
{
    ASSERT_TRUE(demoListo(true));
    EXPECT_TRUE(forma->spAccessExport->isEnabled());
    EXPECT_TRUE(accionExportar(QStringLiteral("MnuIExportarAccess"))->isEnabled());
    // The rights of a type "C" user whose fifth letter, print, is "N".
    gStPermiso = QStringLiteral("1CSSSSNSSSS");
    // The position of the user type is derived from the permission text, so it is set again
    // whenever the text changes, and both must be in place before DecodificarPermisos reads them.
    gSmPosTipo = PosicionTipoUsuario(gStPermiso);
    forma->DecodificarPermisos();
    EXPECT_FALSE(forma->spAccessExport->isEnabled());
    EXPECT_FALSE(forma->SpExportaExcel->isEnabled());
    // The menu item was built with the rights of the start; the command itself follows the rights now.
    accionExportar(QStringLiteral("MnuIExportarAccess"))->trigger();
    EXPECT_TRUE(tituloSelector.isEmpty());
    EXPECT_TRUE(dialogs->FileDialogs().isEmpty());
}

TEST_F(ExportarTest, TextExportOfTheMasterRecords)
{
    ASSERT_TRUE(demoListo(true));
    // Cancelled: nothing is read or written.
    dialogs->QueueFileName(QString());
    // The null name queued just before stands for a cancelled file dialog. The dialog itself is
    // still recorded, so its extension, filter and title can be checked.
    forma->Texto1->trigger();
    ASSERT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_EQ(dialogs->FileDialogs()[0].DefaultExt, QStringLiteral("txt"));
    EXPECT_EQ(dialogs->FileDialogs()[0].Filter, QStringLiteral("Texto|*.txt"));
    EXPECT_EQ(dialogs->FileDialogs()[0].Title, QStringLiteral("Zelto - Exportar "));

    const QString archivo = rutaPrueba(QStringLiteral("maestro.txt"));
    dialogs->QueueFileName(archivo);
    // The export starts from the last record so that returning to it cannot be confused with a
    // cursor simply left at the beginning.
    maestro->Last();
    const int registro = maestro->RecNo();
    forma->Texto1->trigger();
    EXPECT_EQ(maestro->RecNo(), registro);
    const QString texto = QStringDecoder("windows-1252").decode(leer(archivo));
    ASSERT_TRUE(texto.endsWith(QStringLiteral("\r\n")));
    // The final line end is cut off before splitting; with it the list would gain an empty last
    // line and the count would be one too high.
    const QStringList lineas = texto.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lineas.size(), maestro->RecordCount());
    // Every line: the seven fields without the audit ones, the first record first.
    maestro->First();
    // The master is stepped along with the lines, so a skipped, repeated or reordered record shows
    // up as a difference. Positions 0, 2 and 6 are COD_EMPR, NRO_CONT and CAS_CONT in the master's
    // order without the audit fields.
    for (const QString &linea : lineas) {
        const QStringList valores = linea.split(QLatin1Char('\t'));
        ASSERT_EQ(valores.size(), 7) << linea.toStdString();
        EXPECT_EQ(valores[0], maestro->FieldByName(QStringLiteral("COD_EMPR")).GetAsString());
        EXPECT_EQ(valores[2], maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString());
        EXPECT_EQ(valores[6], maestro->FieldByName(QStringLiteral("CAS_CONT")).GetAsString());
        maestro->Next();
    }
}

TEST_F(ExportarTest, XmlExportIsTheDataPacketOfAllTheRecords)
{
    ASSERT_TRUE(demoListo(true));
    const QString archivo = rutaPrueba(QStringLiteral("maestro.xml"));
    dialogs->QueueFileName(archivo);
    forma->MnuIExportXML->trigger();
    ASSERT_EQ(dialogs->FileDialogs().size(), 1);
    EXPECT_EQ(dialogs->FileDialogs()[0].DefaultExt, QStringLiteral("xml"));
    EXPECT_EQ(dialogs->FileDialogs()[0].Filter, QStringLiteral("Archivos XML|*.xml"));
    const QByteArray xml = leer(archivo);
    // The file must match the dataset's own XML byte for byte. Unlike the text and Excel exports
    // it carries the audit fields for this user too, as the check on ACT_USUA shows.
    EXPECT_EQ(xml, maestro->XMLData());
    const DataPacket paquete = DataPacketFromXml(xml);
    EXPECT_EQ(paquete.rows.size(), maestro->RecordCount());
    EXPECT_TRUE(xml.contains("attrname=\"ACT_USUA\""));
    EXPECT_EQ(sobrantes(), QStringList());
}

TEST_F(ExportarTest, ModuleQueryExportsItsOwnColumnsOfTheSameRecords)
{
    ASSERT_TRUE(demoListo(true));
    // The module query returns bare column names; its header must take the label from the master's
    // field of the same name.
    maestro->FieldByName(QStringLiteral("NRO_CONT")).SetDisplayLabel(QStringLiteral("Contrato"));
    // A query set here replaces the master as the source of the export, while the master's
    // conditions still choose the records. Those conditions name the table as A, so the query has
    // to use the same alias.
    forma->gStSqlExcel = QStringLiteral("SELECT A.COD_EMPL, A.NRO_CONT, A.SEM_COTO FROM NM_DIPRE A");
    const QString archivo = rutaPrueba(QStringLiteral("consulta.xlsx"));
    dialogs->QueueFileName(archivo);
    elegir = [](QWidget &w, TZsListCodigo &) { pulsar(w, "SpdBttnAsociaTodo"); };
    const int antes = erroresMostrados();
    forma->SpExportaExcel->click();
    EXPECT_EQ(erroresMostrados(), antes) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    EXPECT_EQ(ofrecidos, (QStringList{"COD_EMPL", "NRO_CONT", "SEM_COTO"}));
    const QString textos = QString::fromUtf8(entradaZip(archivo, "xl/sharedStrings.xml"));
    EXPECT_TRUE(textos.contains(QStringLiteral("<t>Contrato</t>"))) << textos.toStdString();
    const QString hoja = QString::fromUtf8(entradaZip(archivo, "xl/worksheets/sheet1.xml"));
    // As many rows as the master holds, plus the header: the conditions of the master were carried
    // over.
    EXPECT_EQ(hoja.count(QStringLiteral("<row ")), maestro->RecordCount() + 1);
    EXPECT_EQ(forma->CdsTmpExpExcel->objectName(), gStCodiProg);
    EXPECT_FALSE(forma->CdsTmpExpExcel->Active());
}

TEST_F(ExportarTest, ModuleQueryErrorsAreWrappedAndTheExportDatasetIsClosed)
{
    ASSERT_TRUE(demoListo(true));
    struct Caso { const char *sql, *mensaje; };
    // The first query returns OTRA_COL, which the master does not have. The second has only known
    // columns, but its join asks for a company number 1000 higher than the record's own and finds
    // no rows.
    const Caso casos[] = {
        {"SELECT A.COD_EMPL, 1 AS OTRA_COL FROM NM_DIPRE A",
         "La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor."},
        {"SELECT A.COD_EMPL FROM NM_DIPRE A JOIN GN_EMPRE E ON E.COD_EMPR = A.COD_EMPR + 1000",
         "No se han encontrado registros para exportar."},
    };
    for (const Caso &c : casos) {
        forma->gStSqlExcel = QString::fromUtf8(c.sql);
        forma->SpExportaExcel->click();
        EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")).toStdString(), "Error al Exportar a Excel: " + std::string(c.mensaje)) << c.sql;
        // The export dataset has to be closed after a failure as well, since the next case opens
        // it again with another query.
        EXPECT_FALSE(forma->CdsTmpExpExcel->Active());
    }
    EXPECT_TRUE(ofrecidos.isEmpty());
    EXPECT_TRUE(dialogs->FileDialogs().isEmpty());
}

TEST_F(ExportarTest, LevelNamesNeedThePayrollTreeDataModule)
{
    ASSERT_TRUE(demoListo(false));
    try {
        // The handler is called directly, without any export, because the missing data module
        // alone must raise the error. For the same reason no records are fetched.
        forma->ExpExcelOnCalcFields(maestro);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor."));
    }
}

} // namespace
