#pragma once
// One entry of a zip package (an .xlsx or .docx a test wrote), read with libzip; empty when absent.
#include <QByteArray>
#include <QFile>
#include <QPair>
#include <QString>
#include <QVector>
#include <zip.h>

namespace zelto::test {

inline QByteArray entradaZip(const QString &archivo, const char *entrada)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray bytes;
    if (zip_file_t *f = zip_fopen(zip, entrada, 0)) {
        char buf[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            bytes.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(zip);
    return bytes;
}

} // namespace zelto::test

namespace zelto::test {

//! A zip package made in memory with libzip from (name, bytes) pairs; `guardado` stores the entries
//! without compression. Empty when libzip fails.
inline QByteArray paqueteZip(const QVector<QPair<QString, QByteArray>> &entradas, bool guardado = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *origen = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = origen ? zip_open_from_source(origen, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (origen)
            zip_source_free(origen);
        return {};
    }
    zip_source_keep(origen);
    for (const auto &[nombre, datos] : entradas) {
        zip_source_t *s = zip_source_buffer(zip, datos.constData(), zip_uint64_t(datos.size()), 0);
        const zip_int64_t i = s ? zip_file_add(zip, nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (i >= 0 && guardado)
            zip_set_file_compression(zip, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    QByteArray bytes;
    if (zip_close(zip) == 0 && zip_source_open(origen) == 0) {
        zip_source_seek(origen, 0, SEEK_END);
        const zip_int64_t largo = zip_source_tell(origen);
        zip_source_seek(origen, 0, SEEK_SET);
        bytes.resize(qsizetype(largo));
        if (zip_source_read(origen, bytes.data(), zip_uint64_t(largo)) != largo)
            bytes.clear();
        zip_source_close(origen);
    } else {
        zip_discard(zip);
    }
    zip_source_free(origen);
    return bytes;
}

//! Makes the package lie: the inflated size that the local header and the central directory give for
//! `entrada` becomes `tamano`. False when the entry is not found.
inline bool cambiarTamanoDeclarado(QByteArray &zip, const QByteArray &entrada, quint32 tamano)
{
    const auto poner = [&](qsizetype en) {
        for (int k = 0; k < 4; ++k)
            zip[en + k] = char((tamano >> (8 * k)) & 0xff);
    };
    const auto u16 = [&](qsizetype en) { return int(quint8(zip[en])) | (int(quint8(zip[en + 1])) << 8); };
    bool hallado = false;
    for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4) && zip.mid(i + 30, u16(i + 26)) == entrada) {
            poner(i + 22);
            hallado = true;
        } else if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4) && zip.mid(i + 46, u16(i + 28)) == entrada) {
            poner(i + 24);
            hallado = true;
        }
    }
    return hallado;
}

} // namespace zelto::test
