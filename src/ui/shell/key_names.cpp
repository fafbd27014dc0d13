/*
 * Builds the French spoken name of a key combination: modifiers first, then the key, from a fixed
 * list or from Qt's own name for it.
 */
#include "ui/shell/key_names.h"

#include <QKeySequence>

QString KeyName(QKeyCombination key) {
    QString name;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    // The tests set the order, Ctrl, Alt, Maj, however the combination was written: Shift+Ctrl+V
    // gives "Ctrl+Maj+V".
    if (modifiers & Qt::ControlModifier)
        name += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        name += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        name += QStringLiteral("Maj+");
    switch (key.key()) {
    // Qt tells the main Enter key (Key_Return) from the keypad's (Key_Enter); both get one name.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return name + QStringLiteral("Entrée");
    case Qt::Key_Escape:
        return name + QStringLiteral("Échap");
    case Qt::Key_Delete:
        return name + QStringLiteral("Suppr");
    case Qt::Key_Left:
        return name + QStringLiteral("Flèche gauche");
    case Qt::Key_Right:
        return name + QStringLiteral("Flèche droite");
    case Qt::Key_Up:
        return name + QStringLiteral("Flèche haut");
    case Qt::Key_Down:
        return name + QStringLiteral("Flèche bas");
    case Qt::Key_Home:
        return name + QStringLiteral("Début");
    case Qt::Key_End:
        return name + QStringLiteral("Fin");
    case Qt::Key_Space:
        return name + QStringLiteral("Espace");
    default:
        // Letters and function keys: "V", "F3".
        return name + QKeySequence(key.key()).toString(QKeySequence::PortableText);
    }
}
