/*
 * Builds message boxes in two ways: those that wait live on the stack and run exec(), while the
 * others are heap objects passed through show_without_waiting(). Boxes are constructed with an
 * empty text so that the text format is set before any message is in them. The yes/no questions
 * share ask_yes_no() and differ only in their icon.
 */
#include "ui/popUp.h"

#include <QLabel>

namespace {

// The boxes' messages carry text from outside (a lock file's holder, a file's field, a
// device's answer): plain text, so none of it is ever rendered as markup.
void show_plain(QMessageBox& box, const QString& message) {
    // Qt's default format guesses from the content, so "<b>x</b>" would appear as a bold x; here
    // its tags stay visible.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
}

} // namespace

void PopUp::warning(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    show_plain(box, message);
    box.exec();
}

QMessageBox* PopUp::warning_not_blocking(QWidget* parent, const QString& title,
                                         const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    show_plain(*box, message);
    return show_without_waiting(box);
}

bool PopUp::warning_exec(QWidget* parent, const QString& title, const QString& message) {
    return ask_yes_no(QMessageBox::Warning, parent, title, message);
}

bool PopUp::critical_exec(QWidget* parent, const QString& title, const QString& message) {
    return ask_yes_no(QMessageBox::Critical, parent, title, message);
}

QMessageBox* PopUp::info_not_blocking_rtf(QWidget* parent, const QString& title,
                                          const QString& message) {
    auto* box =
        new QMessageBox(QMessageBox::Information, title, QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::RichText);
    box->setText(message);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label is Qt's own child, looked up by object name; if none is found, the box is still
    // shown without this setting.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setOpenExternalLinks(true);
    return show_without_waiting(box);
}

bool PopUp::ask_yes_no(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& message) {
    QMessageBox box(icon, title, QString(), QMessageBox::Yes | QMessageBox::No, parent);
    show_plain(box, message);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QMessageBox* PopUp::show_without_waiting(QMessageBox* box) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before show(): changing it on a visible window has no effect.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}
