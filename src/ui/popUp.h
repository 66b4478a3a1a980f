#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The window's message boxes. Each box is made for `parent` and placed over it, and shows its
// message as plain text, except the one named rich text. Blocking boxes return when the user
// has closed them; non-blocking ones return at once, stay open (modal to the application)
// until OK is pressed, and free themselves when closed. The returned pointer of a
// non-blocking box is valid only until the box is closed.
class PopUp {
public:
    static void warning(QWidget* parent, const QString& title, const QString& message);
    static QMessageBox* warning_not_blocking(QWidget* parent, const QString& title,
                                             const QString& message);
    // Yes is the default button (Enter); Escape and the title bar's close button mean No.
    static bool warning_exec(QWidget* parent, const QString& title, const QString& message);
    static bool critical_exec(QWidget* parent, const QString& title, const QString& message);
    // Rich text: "<br>" breaks lines, and a link opens in the system's web browser.
    // The caller's text is shown as it is, so it must be the program's own text.
    static QMessageBox* info_not_blocking_rtf(QWidget* parent, const QString& title,
                                              const QString& message);

private:
    static bool ask_yes_no(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                           const QString& message);
    static QMessageBox* show_without_waiting(QMessageBox* box);
};
