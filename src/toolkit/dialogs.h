// Every modal box goes through one Dialogs object: Qt's boxes in the player,
// a scripted responder in tests.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace tk {

enum class Answer { Ok, Yes, No, Cancel };
enum class Icon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(const QString &title, const QString &text, Icon icon) = 0;
    virtual Answer askYesNo(const QString &title, const QString &text) = 0;
    // A Yes/No question whose Yes deletes or replaces something: it opens with "Non" focused, so
    // the Enter a keyboard user presses by habit loses nothing.
    virtual Answer confirmDeletion(const QString &title, const QString &text) = 0;
    virtual Answer askYesNoCancel(const QString &title, const QString &text, Icon icon) = 0;
    // The same question when Yes cannot be taken back (quitting silences what is on air): it
    // opens with "Non" focused.
    virtual Answer confirmYesNoCancel(const QString &title, const QString &text, Icon icon) = 0;
    // Empty text for a cancelled box.
    virtual QString input(const QString &title, const QString &prompt, const QString &preset) = 0;
    // `pattern` is "Label (*.a;*.b)|*.a;*.b"; empty results mean cancelled.
    virtual QString openFile(const QString &title, const QString &preset, const QString &pattern) = 0;
    virtual QStringList openFiles(const QString &title, const QString &preset, const QString &pattern) = 0;
    virtual QString saveFile(const QString &title, const QString &preset, const QString &pattern) = 0;
    virtual QString chooseFolder(const QString &title) = 0;
    // A list to choose from with OK and Annuler: the chosen row, or -1.
    virtual int chooseFromList(const QString &title, const QStringList &items) = 0;
};

Dialogs &dialogs();
// Replaces the dialogs in force (tests install their responder); returns the previous ones.
std::unique_ptr<Dialogs> InstallDialogs(std::unique_ptr<Dialogs> replacement);

inline void MessageBox(const QString &title, const QString &text, Icon icon = Icon::None) {
    dialogs().message(title, text, icon);
}

}  // namespace tk
