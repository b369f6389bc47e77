// The INI reader (texts file, help settings, saved queries): any bytes read, then a value written and
// read back unchanged.
#include "FuzzComun.h"
#include "platform/io/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelto::fuzz::Aplicacion();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archivo = zelto::fuzz::Archivo("Textos.ini", data, size);
    if (archivo.isEmpty())
        return 0;
    zelto::fuzz::Aceptando([&] {
        zelto::TIniFile ini(archivo);
        QStringList secciones = ini.ReadSections();
        for (const QString &seccion : secciones)
            for (const QString &clave : ini.ReadSection(seccion))
                ini.ReadString(seccion, clave, QString());
        ini.WriteString(QStringLiteral("FUZZ"), QStringLiteral("Clave"), QStringLiteral("valor ñ"));
        if (zelto::TIniFile(archivo).ReadString(QStringLiteral("FUZZ"), QStringLiteral("Clave"), QString()) != QStringLiteral("valor ñ"))
            __builtin_trap();
    });
    return 0;
}
