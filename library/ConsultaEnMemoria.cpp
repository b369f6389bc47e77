#include "library/ConsultaEnMemoria.h"

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"
#include "platform/core/Exceptions.h"

#include <cstring>

namespace zelto {

namespace {

// Closes each part of a key, so that the texts "ab", "c" and "a", "bc" do not run together into
// the same key.
const QChar kSeparador(0x1f);

//! The value as the parameter holds it once bound (same conversion, same truncation), as text; a
//! number by its bits (0 and -0 alike), which is what "=" compares.
QString bitsDe(double d, char16_t marca)
{
    if (d == 0.0)
        d = 0.0;
    char16_t bits[4];
    static_assert(sizeof bits == sizeof d);
    std::memcpy(bits, &d, sizeof d);
    QString k(marca);
    k.append(reinterpret_cast<const QChar *>(bits), 4);
    return k;
}

QString parteClave(TFieldType tipo, const Variant &valor)
{
    // A text for a text parameter, a number for a number one: what binding gives is the value itself.
    const bool texto = tipo == TFieldType::ftString || tipo == TFieldType::ftFixedChar || tipo == TFieldType::ftWideString
                       || tipo == TFieldType::ftFixedWideChar;
    if (texto && valor.IsString())
        return QStringLiteral("s") + valor.ToString();
    if (tipo == TFieldType::ftFloat && valor.IsNumeric() && !valor.IsDate())
        return bitsDe(valor.ToDouble(), u'n');
    TParam p(QString(), tipo);
    gnlibre::AsignarParametro(p, valor);
    const Variant v = p.GetValue();
    if (v.IsClear())
        return QString();
    if (v.IsNumeric() || v.IsDate())
        return bitsDe(v.IsDate() ? v.ToDateTime() : v.ToDouble(), v.IsDate() ? u'd' : u'n');
    return QStringLiteral("s") + v.ToString();
}

// Two nulls count as equal here, unlike in SQL, because this is used to compare order columns and
// companies, not to find keys.
bool iguales(const Variant &a, const Variant &b)
{
    if (a.IsClear() || b.IsClear())
        return a.IsClear() && b.IsClear();
    return a == b;
}

} // namespace

TConsultaEnMemoria::TConsultaEnMemoria(TDtmGnLibre &gnLibre, SClientDataSet &consulta, const QString &texto,
                                       const QStringList &claves, const QStringList &orden)
    : m_gnLibre(gnLibre), m_consulta(consulta), m_texto(texto), m_claves(claves), m_orden(orden)
{
    // Parameter 0 is the company and parameter i + 1 belongs to key column i. Every index into
    // Params below relies on this.
    if (consulta.Params.Count() != claves.size() + 1)
        throw Exception(QStringLiteral("La consulta %1 no tiene un parámetro por columna de la llave").arg(consulta.Name()));
}

TConsultaEnMemoria::~TConsultaEnMemoria() = default;

std::unique_ptr<SClientDataSet> TConsultaEnMemoria::nuevosDatos()
{
    m_filas.clear();
    m_cubiertas.clear();
    m_conCobertura = false;
    m_empresa = Variant();
    auto datos = std::make_unique<SClientDataSet>();
    datos->SetName(m_consulta.Name());
    datos->SetProviderName(m_consulta.ProviderName());
    datos->SetRemoteServer(m_consulta.RemoteServer());
    for (TField *f : m_consulta.Fields)
        if (f->FieldKind() == fkData)
            datos->AddField(f->FieldName(), f->DataType(), f->Size());
    // Key columns the lookup does not return come with the parameter's type.
    for (int i = 0; i < m_claves.size(); ++i)
        if (!datos->FindField(m_claves[i]))
        {
            const TFieldType tipo = m_consulta.Params[i + 1].DataType();
            datos->AddField(m_claves[i], tipo, IsStringFieldType(tipo) ? 1000 : 0);
        }
    return datos;
}

void TConsultaEnMemoria::Cargar(const Variant &empresa)
{
    std::unique_ptr<SClientDataSet> datos = nuevosDatos();
    datos->SetCommandText(m_texto);
    for (int i = 0; i < datos->Params.Count(); ++i)
        datos->Params[i].SetDataType(m_consulta.Params[0].DataType());
    for (int i = 0; i < datos->Params.Count(); ++i)
        gnlibre::AsignarParametro(datos->Params[i], empresa);
    datos->Open();
    indexar(std::move(datos), empresa);
}

void TConsultaEnMemoria::CargarDeFilas(const Variant &empresa, TDataSet &filas)
{
    std::unique_ptr<SClientDataSet> datos = nuevosDatos();
    // The rows as a packet would bring them.
    DataPacket packet;
    QVector<int> origen;
    for (TField *f : datos->Fields) {
        FieldDef def;
        def.name = f->FieldName();
        def.type = f->DataType();
        def.size = f->Size();
        packet.fields.append(def);
        origen.append(filas.Fields.IndexOf(f->FieldName()));
    }
    packet.rows.reserve(filas.RowCount());
    for (int fila = 0; fila < filas.RowCount(); ++fila) {
        QVector<Variant> valores(origen.size());
        for (int i = 0; i < origen.size(); ++i)
            if (origen[i] >= 0)
                valores[i] = filas.RowValue(fila, origen[i]);
        packet.rows.append(std::move(valores));
    }
    datos->LoadFromPacket(std::move(packet));
    indexar(std::move(datos), empresa);
    // The rows read are the keys the text covers: another key is left to the lookup.
    m_cubiertas.reserve(m_filas.size());
    for (auto it = m_filas.cbegin(); it != m_filas.cend(); ++it)
        m_cubiertas.insert(it.key());
    m_conCobertura = true;
}

void TConsultaEnMemoria::indexar(std::unique_ptr<SClientDataSet> datos, const Variant &empresa)
{
    QVector<int> claves;
    for (const QString &c : m_claves)
        claves.append(datos->Fields.IndexOf(c));
    QVector<int> orden;
    for (const QString &c : m_orden)
        orden.append(datos->Fields.IndexOf(c));
    if (claves.contains(-1) || orden.contains(-1))
        throw Exception(QStringLiteral("La consulta %1 en memoria no trae las columnas de su llave").arg(m_consulta.Name()));

    const int filas = datos->RowCount();
    m_filas.reserve(filas);
    for (int fila = 0; fila < filas; ++fila) {
        QVector<Variant> valores{empresa};
        bool nula = false;
        for (int k : claves) {
            valores.append(datos->RowValue(fila, k));
            nula = nula || valores.last().IsClear();   // "=" never finds a NULL
        }
        if (nula)
            continue;
        QString llave;
        try {
            llave = clave(valores);
        } catch (const Exception &) {
            continue;   // a value the parameter cannot take: no lookup finds this row by it
        }
        const auto it = m_filas.constFind(llave);
        if (it == m_filas.constEnd()) {
            m_filas.insert(llave, fila);
            continue;
        }
        if (it.value() < 0)
            continue;
        // A later row of the same key: the first wins unless nothing of the order tells them apart.
        bool empate = true;
        for (int k : orden)
            empate = empate && iguales(datos->RowValue(it.value(), k), datos->RowValue(fila, k));
        if (empate)
            m_filas[llave] = -1;
    }
    m_datos = std::move(datos);
    m_empresa = empresa;
}

void TConsultaEnMemoria::Cubrir(TDataSet &filas, const QStringList &columnas)
{
    QVector<int> indices;
    for (const QString &c : columnas)
        indices.append(filas.Fields.IndexOf(c));
    // The columns must come in the order of the key columns, since they are matched by position.
    if (indices.contains(-1) || columnas.size() != m_claves.size())
        throw Exception(QStringLiteral("La consulta %1 en memoria no tiene las columnas de su llave").arg(m_consulta.Name()));
    m_cubiertas.clear();
    m_cubiertas.reserve(filas.RowCount());
    for (int fila = 0; fila < filas.RowCount(); ++fila) {
        QVector<Variant> valores{m_empresa};
        for (int k : indices)
            valores.append(filas.RowValue(fila, k));
        try {
            m_cubiertas.insert(clave(valores));
        } catch (const Exception &) {
            // not a key the lookup can take: Buscar asks the lookup
        }
    }
    // From here a miss counts as "no such row" only for registered keys; before, it did for every
    // key.
    m_conCobertura = true;
}

QString TConsultaEnMemoria::clave(const QVector<Variant> &valores) const
{
    QString k;
    // Starts at 1 because the company is compared separately in Buscar.
    for (int i = 1; i < valores.size(); ++i) {
        k += parteClave(m_consulta.Params[i].DataType(), valores[i]);
        k += kSeparador;
    }
    return k;
}

TDataSet *TConsultaEnMemoria::preguntar(const QVector<Variant> &valores)
{
    ++m_preguntadas;
    m_gnLibre.ReConsultar(&m_consulta, valores);
    // Callers receive the lookup itself here, not the rows in memory; null means that it found
    // nothing.
    return m_consulta.IsEmpty() ? nullptr : &m_consulta;
}

TDataSet *TConsultaEnMemoria::Buscar(const QVector<Variant> &valores)
{
    if (!m_datos || valores.size() != m_claves.size() + 1)
        return preguntar(valores);
    for (const Variant &v : valores)
        if (v.IsClear())
            return preguntar(valores);   // the lookup keeps the parameter's previous value then
    // The plain comparison comes first; only if it fails are both companies converted, so that
    // different forms of the same parameter value still match.
    if (!iguales(valores[0], m_empresa) && parteClave(m_consulta.Params[0].DataType(), valores[0])
                                               != parteClave(m_consulta.Params[0].DataType(), m_empresa))
        return preguntar(valores);
    QString llave;
    try {
        llave = clave(valores);
    } catch (const Exception &) {
        return preguntar(valores);   // the lookup gives the error
    }
    const auto it = m_filas.constFind(llave);
    if (it == m_filas.constEnd())
        return m_conCobertura && !m_cubiertas.contains(llave) ? preguntar(valores) : nullptr;
    if (it.value() < 0)
        return preguntar(valores);
    // Row numbers in the index start at 0 and record numbers at 1, so row 0 is record 1.
    m_datos->SetRecNo(it.value() + 1);
    return m_datos.get();
}

} // namespace zelto
