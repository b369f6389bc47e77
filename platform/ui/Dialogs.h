#pragma once
// The dialog service: message boxes, the message dialog, and the file, folder and colour pickers. Every
// screen asks through the free functions below; the process holds one service, which tests replace
// with a scripted one (ScriptedDialogs) that records what was shown and answers from a queue.

#include <QColor>
#include <QDate>
#include <QFlags>
#include <QString>
#include <memory>

class QPrinter;
#include <optional>

namespace zelto {

// Message box flags (buttons | icon | default button), as the handlers pass them.
enum : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = MB_ICONERROR,
    MB_ICONSTOP = MB_ICONERROR,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = MB_ICONWARNING,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = MB_ICONINFORMATION,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
constexpr int MB_BUTTONMASK = 0x0F;
constexpr int MB_ICONMASK = 0xF0;
constexpr int MB_DEFMASK = 0xF00;

// Message box results.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Modal results (the message dialog answers with these, the forms close with them).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

//! The icon a message carries, whichever call showed it.
enum class MessageIcon { None, Error, Question, Warning, Information };

//! The icon of a message box's flags.
MessageIcon IconOfFlags(int flags);
//! The icon of a message dialog's type.
MessageIcon IconOfType(TMsgDlgType type);
//! The buttons of a message box's flags, as message dialog buttons.
TMsgDlgButtons ButtonsOfFlags(int flags);

//! Settings of the open and save dialogs. Filter is "Description|*.ext|Description|*.a;*.b".
struct TFileDialogOptions
{
    QString Title;
    QString DefaultExt;   //!< without the dot; added when the chosen name has no extension
    QString Filter;
    QString InitialDir;
    QString FileName;
};

class IDialogService
{
public:
    virtual ~IDialogService() = default;

    //! A message box; returns IDOK, IDCANCEL, IDYES, IDNO, ...
    virtual int MessageBox(const QString &text, const QString &caption, int flags) = 0;
    //! A message dialog with the application's title; returns an mr... result.
    virtual int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    //! The chosen file name, empty when the user cancelled.
    virtual QString SaveFileName(const TFileDialogOptions &options) = 0;
    virtual QString OpenFileName(const TFileDialogOptions &options) = 0;
    //! The chosen folder, empty when the user cancelled.
    virtual QString FolderName(const QString &title, const QString &initialDir) = 0;
    //! The chosen colour, none when the user cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor &initial) = 0;
    //! The date picked on a calendar, none when the user cancelled.
    virtual std::optional<QDate> ChooseDate(const QDate &initial, const QString &title) = 0;
    //! The printer, copies and page range for a document of `lastPage` pages, set on `printer`
    //! (the print dialog); false when the user cancelled.
    virtual bool ChoosePrinter(QPrinter &printer, int lastPage) = 0;
    //! Paper, orientation and margins, set on `printer` (the page set-up dialog); false when cancelled.
    virtual bool PageSetup(QPrinter &printer) = 0;
};

//! The service in force (the Qt one unless a test installed another).
IDialogService &DialogService();
//! Installs a service and returns the one it replaces (null: the Qt one was in force).
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service);

//! Installs a service for a scope and puts the previous one back at its end.
class ScopedDialogService
{
public:
    explicit ScopedDialogService(std::unique_ptr<IDialogService> service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService &) = delete;
    ScopedDialogService &operator=(const ScopedDialogService &) = delete;

private:
    std::unique_ptr<IDialogService> m_previous;
};

// The calls the screens make. An empty caption stands for the application's title.
int MessageBox(const QString &text, const QString &caption, int flags);
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const QString &text);
QString SaveFileName(const TFileDialogOptions &options);
QString OpenFileName(const TFileDialogOptions &options);
QString SelectDirectory(const QString &title, const QString &initialDir = QString());
std::optional<QColor> ChooseColor(const QColor &initial);
std::optional<QDate> ChooseDate(const QDate &initial, const QString &title = QString());
bool ChoosePrinter(QPrinter &printer, int lastPage);
bool PageSetup(QPrinter &printer);

//! The data controls' delete question ("¿Eliminar el registro?", OK and Cancel); true for OK.
bool ConfirmDeleteRecord();

//! Turns "Description|*.ext|..." into Qt's "Description (*.ext);;..." filter text.
QString QtFilterOf(const QString &filter);
//! Adds ".ext" to a name without an extension.
QString WithDefaultExtension(const QString &fileName, const QString &defaultExt);

} // namespace zelto
