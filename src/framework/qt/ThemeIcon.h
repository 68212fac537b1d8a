#pragma once
// Icons by their freedesktop icon-theme names. The desktop's theme gives the
// picture where it has one of the name; otherwise the program's own set,
// compiled into the program (src/res/icons, drawn by scripts/make-icons.py),
// which has a picture for every name the program asks for. Names of the
// program's own things begin with "velumin-".

#include <QIcon>
#include <QString>

QIcon ThemeIcon(const QString& name);
inline QIcon ThemeIcon(const char* name)
{
    return ThemeIcon(QString::fromLatin1(name));
}
// The program's own picture of the name, whatever the theme has (null for a
// name outside the set).
QIcon OwnIcon(const QString& name);
bool HasOwnIcon(const QString& name);
// The base with the overlay's picture drawn over it, at 16 pixels.
QIcon WithOverlay(const QIcon& base, const QString& overlay);
// The program's icon: the window icon of every window.
QIcon ProgramIcon();
