#pragma once
// One entry of a zip package (an .xlsx or .docx a test wrote), read with libzip; empty when absent.
#include <QByteArray>
#include <QFile>
#include <QString>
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
