/*
 * Shows the modal questions and pickers. The free functions the screens call go to the service
 * DialogService() returns: the installed one, or a built-in Qt one when none is. In the Qt service
 * both kinds of message meet in runMessage, once flags or type have become an icon and a set of
 * buttons. The installed service is one process-wide pointer, so replacing it changes who answers
 * every later call.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/TApplication.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QLocale>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace zelto {

// The icon field holds a number, not separate bits: MB_ICONWARNING (0x30) is the error and
// question values together, so the masked field is compared whole.
MessageIcon IconOfFlags(int flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return MessageIcon::Error;
    case MB_ICONQUESTION: return MessageIcon::Question;
    case MB_ICONWARNING: return MessageIcon::Warning;
    case MB_ICONINFORMATION: return MessageIcon::Information;
    default: return MessageIcon::None;
    }
}

MessageIcon IconOfType(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return MessageIcon::Warning;
    case mtError: return MessageIcon::Error;
    case mtInformation: return MessageIcon::Information;
    case mtConfirmation: return MessageIcon::Question;
    case mtCustom: return MessageIcon::None;
    }
    return MessageIcon::None;
}

TMsgDlgButtons ButtonsOfFlags(int flags)
{
    switch (flags & MB_BUTTONMASK) {
    case MB_OKCANCEL: return mbOK | mbCancel;
    case MB_ABORTRETRYIGNORE: return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL: return mbYes | mbNo | mbCancel;
    case MB_YESNO: return mbYes | mbNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    // MB_OK lands here, and so does any button value not listed, so the set is never empty.
    default: return TMsgDlgButtons(mbOK);
    }
}

// Works on pairs of description and patterns: "Textos|*.txt;*.log" becomes "Textos (*.txt *.log)".
// A last part without a partner is dropped, so an empty filter gives an empty result.
QString QtFilterOf(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString description = parts[i];
        // "Excel (*.xlsx)|*.xlsx" already names its patterns; Qt reads the patterns in brackets.
        out << (description.contains(QLatin1Char('(')) ? description : description + " (" + patterns + ")");
    }
    return out.join(QStringLiteral(";;"));
}

// "informe" with "pdf" or ".pdf" gives "informe.pdf", while "informe.v2" stays as it is because
// "v2" already counts as an extension.
QString WithDefaultExtension(const QString &fileName, const QString &defaultExt)
{
    if (fileName.isEmpty() || defaultExt.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return fileName + "." + ext;
}

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Ties a button's flag to its caption and its result. Buttons are made in the order of the table
// below, so that order also decides which one a default index means.
struct ButtonText
{
    TMsgDlgBtn button;
    const char *text;
    int result;
};

// Spanish captions: the screens of the suite speak Spanish whatever the desktop's language.
const ButtonText kButtons[] = {
    {mbYes, "&Sí", mrYes},           {mbNo, "&No", mrNo},
    {mbOK, "Aceptar", mrOk},         {mbCancel, "Cancelar", mrCancel},
    {mbAbort, "&Abortar", mrAbort},  {mbRetry, "&Reintentar", mrRetry},
    {mbIgnore, "&Ignorar", mrIgnore}, {mbAll, "&Todos", mrAll},
    {mbNoToAll, "N&o a todos", mrNoToAll}, {mbYesToAll, "Sí a t&odos", mrYesToAll},
    {mbHelp, "Ay&uda", mrHelp},      {mbClose, "&Cerrar", mrClose},
};

// Makes a button for each table row whose flag is set, remembers it with its result, and returns
// the result of the one clicked. defaultIndex counts the made buttons from 0; one out of range
// leaves the default to Qt.
int runMessage(const QString &text, const QString &caption, MessageIcon icon, TMsgDlgButtons buttons,
               int defaultIndex)
{
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    QList<QPair<QAbstractButton *, int>> made;
    for (const ButtonText &b : kButtons) {
        if (!(buttons & b.button))
            continue;
        const bool rejects = b.result == mrCancel || b.result == mrNo || b.result == mrClose;
        // The captions hold accented letters, hence fromUtf8. The role helps Qt find the button
        // Escape stands for; the answer itself comes from the table.
        QPushButton *button = box.addButton(QString::fromUtf8(b.text),
                                            rejects ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        made.push_back({button, b.result});
    }
    if (made.isEmpty())
        made.push_back({box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole), mrOk});
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton *>(made[defaultIndex].first));
    Application().ExecModal(box);
    // The answer is read from the clicked button, since what a box with custom buttons returns
    // from its run is not an mr... result.
    for (const auto &[button, result] : made)
        if (box.clickedButton() == button)
            return result;
    // Closed with Escape or the title bar: the cancelling answer when there is one.
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    // Neither Cancel nor No was on offer: Abort, Retry and Ignore give Abort. The list has an
    // entry even for an empty set, which got its own "Aceptar".
    return made.front().second;
}

// Answers with Qt's own dialogs and keeps no state between calls: each dialog is a local object,
// gone on return.
class QtDialogService : public IDialogService
{
public:
    int MessageBox(const QString &text, const QString &caption, int flags) override
    {
        // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: 0x4 selects Yes and No, 0x20 the
        // question icon, and 0x100 >> 8 = 1 makes No the default. The mr... results serve as ID...
        // values because the two share their numbers from 1 to 7.
        return runMessage(text, caption, IconOfFlags(flags), ButtonsOfFlags(flags), (flags & MB_DEFMASK) >> 8);
    }

    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        return runMessage(text, Application().Title, IconOfType(type), buttons, 0);
    }

    QString SaveFileName(const TFileDialogOptions &o) override
    {
        QFileDialog dialog(QApplication::activeWindow(), o.Title, startPath(o), QtFilterOf(o.Filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(o.DefaultExt);
        return chosen(dialog);
    }

    QString OpenFileName(const TFileDialogOptions &o) override
    {
        QFileDialog dialog(QApplication::activeWindow(), o.Title, startPath(o), QtFilterOf(o.Filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return chosen(dialog);
    }

    QString FolderName(const QString &title, const QString &initialDir) override
    {
        QFileDialog dialog(QApplication::activeWindow(), title, initialDir);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return chosen(dialog);
    }

    std::optional<QColor> ChooseColor(const QColor &initial) override
    {
        QColorDialog dialog(initial, QApplication::activeWindow());
        if (Application().ExecModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }

    bool ChoosePrinter(QPrinter &printer, int lastPage) override
    {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        // The upper limit is at least 1, so a document of 0 pages still gives the range 1 to 1.
        dialog.setMinMax(1, std::max(1, lastPage));
        return dialog.exec() == QDialog::Accepted;
    }

    bool PageSetup(QPrinter &printer) override
    {
        QPageSetupDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<QDate> ChooseDate(const QDate &initial, const QString &title) override
    {
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(title.isEmpty() ? Application().Title : title);
        auto *calendar = new QCalendarWidget(&dialog);
        calendar->setObjectName(QStringLiteral("Calendario"));
        // Month and day names in Spanish, the week from Monday, whatever the machine's locale.
        calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
        // Keep this after setLocale: a change of locale makes the calendar take that locale's own
        // first weekday.
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
        calendar->setGridVisible(true);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(calendar);
        layout->addWidget(buttons);
        if (Application().ExecModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return calendar->selectedDate();
    }

private:
    // Folder and name go in one path: "/datos" and "a.txt" give "/datos/a.txt", so the dialog
    // opens in the folder with the name proposed.
    static QString startPath(const TFileDialogOptions &o)
    {
        if (o.FileName.isEmpty())
            return o.InitialDir;
        return o.InitialDir.isEmpty() ? o.FileName : o.InitialDir + "/" + o.FileName;
    }

    static QString chosen(QFileDialog &dialog)
    {
        if (Application().ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    }
};

// A local static is ready from the first call, whatever the order of static initialisation
// elsewhere. It is returned by reference so that SetDialogService can swap the pointer; null means
// the Qt service.
std::unique_ptr<IDialogService> &installed()
{
    static std::unique_ptr<IDialogService> service;
    return service;
}

} // namespace

// The reference holds only while that service stays alive; ask again rather than keeping it.
IDialogService &DialogService()
{
    static QtDialogService qtService;
    if (installed())
        return *installed();
    return qtService;
}

std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service)
{
    // The old pointer is moved out first; assigning over it would destroy the service instead of
    // handing it to the caller.
    std::unique_ptr<IDialogService> previous = std::move(installed());
    installed() = std::move(service);
    return previous;
}

// Nested scopes must end in reverse order. With A and then B installed over the Qt service, B's
// end restores A and A's end restores null.
ScopedDialogService::ScopedDialogService(std::unique_ptr<IDialogService> service)
    : m_previous(SetDialogService(std::move(service)))
{
}

// SetDialogService returns the scope's own service here; nothing keeps it, so it is destroyed at
// once.
ScopedDialogService::~ScopedDialogService() { SetDialogService(std::move(m_previous)); }

int MessageBox(const QString &text, const QString &caption, int flags)
{
    return DialogService().MessageBox(text, caption.isEmpty() ? Application().Title : caption, flags);
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return DialogService().MessageDlg(text, type, buttons);
}

void ShowMessage(const QString &text) { DialogService().MessageDlg(text, mtCustom, mbOK); }

QString SaveFileName(const TFileDialogOptions &options) { return DialogService().SaveFileName(options); }
QString OpenFileName(const TFileDialogOptions &options) { return DialogService().OpenFileName(options); }
QString SelectDirectory(const QString &title, const QString &initialDir)
{
    return DialogService().FolderName(title, initialDir);
}
std::optional<QColor> ChooseColor(const QColor &initial) { return DialogService().ChooseColor(initial); }

bool ChoosePrinter(QPrinter &printer, int lastPage) { return DialogService().ChoosePrinter(printer, lastPage); }

bool PageSetup(QPrinter &printer) { return DialogService().PageSetup(printer); }

std::optional<QDate> ChooseDate(const QDate &initial, const QString &title)
{
    return DialogService().ChooseDate(initial, title);
}

bool ConfirmDeleteRecord()
{
    // Any answer but mrOk means no. In runMessage, closing the box without an answer counts as
    // Cancel, because Cancel is among the buttons.
    return MessageDlg(QStringLiteral("¿Eliminar el registro?"), mtConfirmation, mbOK | mbCancel) == mrOk;
}

} // namespace zelto
