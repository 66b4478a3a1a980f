#include "ui/popUp.h"

#include <QLabel>

void PopUp::warning(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    box.exec();
}

QMessageBox* PopUp::warning_not_blocking(QWidget* parent, const QString& title,
                                         const QString& message) {
    return show_without_waiting(
        new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, parent));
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
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setOpenExternalLinks(true);
    return show_without_waiting(box);
}

bool PopUp::ask_yes_no(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& message) {
    QMessageBox box(icon, title, message, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QMessageBox* PopUp::show_without_waiting(QMessageBox* box) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}
