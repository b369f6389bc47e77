#include "platform/ui/TraduccionesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelto {

namespace {

const char *const kPropiedad = "zeltoTraduccionesQt";

} // namespace

QString CarpetaTraduccionesQt() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstalarTraduccionesQt()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The host and the module it loads share one application: the second call finds the first's.
    if (app->property(kPropiedad).toBool())
        return true;
    auto *traductor = new QTranslator(app);
    if (!traductor->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"), CarpetaTraduccionesQt())) {
        delete traductor;
        return false;
    }
    if (!QCoreApplication::installTranslator(traductor)) {
        delete traductor;
        return false;
    }
    app->setProperty(kPropiedad, true);
    return true;
}

} // namespace zelto
