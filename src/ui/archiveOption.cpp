#include "ui/archiveOption.h"

#include <QSettings>

#include "core/constants.h"

namespace {

QSettings saved() {
    return QSettings(QStringLiteral("Velmora"), QString::fromStdString(Constants::app_title));
}

} // namespace

ArchiveOption::ArchiveOption(QWidget* parent) : QCheckBox(tr("Archive raw sweeps"), parent) {
    setObjectName(QStringLiteral("checkBox_Archive"));
    setToolTip(tr("Keep every raw sweep of a measurement in an HDF5 file beside its CSV file"));
    setChecked(saved().value(kKey, false).toBool());
    connect(this, &QCheckBox::toggled, this, [](bool on) { saved().setValue(kKey, on); });
}
