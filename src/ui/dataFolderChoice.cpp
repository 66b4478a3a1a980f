/*
 * Switches the program's working directory to a folder the user picks and keeps that folder in the
 * settings. The button leads through ask() to choose(), which enters the folder, creates the
 * instrument's folders, saves the path, updates the label and then tells listeners. The working
 * directory itself is the shared state: label, dialog and settings all read it back through
 * QDir::currentPath(). enter_remembered() is static, so it can run before a widget exists.
 */
#include "ui/dataFolderChoice.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "base/constants.h"
#include "common/dataFolder.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "ui/popUp.h"

namespace {

// Both the start and choose() go through this, so they read and write the same settings store.
QSettings saved() {
    return QSettings(QStringLiteral("Velmora"), QString::fromStdString(Constants::app_title));
}

// The instrument's folders exist before anything reads or writes them.
void make_instrument_folders() {
    for (const std::string& folder :
         {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path})
        FileManager::create_dir(folder);
}

} // namespace

DataFolderChoice::DataFolderChoice(QWidget* parent)
    : QWidget(parent), _label(new QLabel(this)), _button(new QPushButton(tr(kAdvice), this)) {
    setObjectName(QStringLiteral("dataFolderChoice"));
    _label->setObjectName(QStringLiteral("label_DataFolder"));
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _label->setTextFormat(Qt::PlainText); // a folder's name may hold anything
    _button->setObjectName(QStringLiteral("pButton_DataFolder"));
    _button->setToolTip(tr("The folder holding Velmora/ (the calibration) and logged_data/ (the "
                           "runs' files); one run at a time may use it"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_button);
    row->addWidget(_label, 1);
    connect(_button, &QPushButton::clicked, this, &DataFolderChoice::ask);
    show_current();
}

Status DataFolderChoice::enter_remembered() {
    const QString folder = saved().value(QString::fromLatin1(kKey)).toString();
    // A missing key reads as an empty string, which counts as success: nothing was remembered, so
    // there is nothing to enter.
    if (folder.isEmpty())
        return Status::success();
    return data_folder::enter(folder.toStdString());
}

Status DataFolderChoice::choose(const QString& folder) {
    // Entering comes first: a refused folder returns here, before the settings, the label or any
    // listener has seen it.
    const Status entered = data_folder::enter(folder.toStdString());
    if (!entered)
        return entered;
    make_instrument_folders();
    // The path is read back after entering, so a relative `folder` is remembered as an absolute
    // path and still resolves at the next start.
    saved().setValue(QString::fromLatin1(kKey), QDir::currentPath());
    const std::string line = "Data folder: " + QDir::currentPath().toStdString();
    Logger::i("", line);
    show_current();
    // Emitted last, so listeners find the new working directory and its folders in place. It is
    // also emitted when the same folder is chosen again.
    emit changed();
    return entered;
}

void DataFolderChoice::ask() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Data folder"), QDir::currentPath());
    // The dialog returns an empty string when the user cancels.
    if (folder.isEmpty())
        return;
    if (const Status chosen = choose(folder); !chosen)
        PopUp::warning(this, QString::fromStdString(Constants::app_title),
                       "Warning: " + QString::fromStdString(chosen.error()));
}

void DataFolderChoice::show_current() {
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    _label->setText(tr("Data folder: %1").arg(folder));
    _label->setToolTip(folder);
}
