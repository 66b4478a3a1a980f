/*
 * Supplies the label and settings key to RememberedChoice and adds a tooltip.
 */
#include "ui/archiveOption.h"

ArchiveOption::ArchiveOption(QWidget* parent)
    : RememberedChoice(tr("Archive raw sweeps"), kKey, parent) {
    setObjectName(QStringLiteral("checkBox_Archive"));
    setToolTip(tr("Keep every raw sweep of a measurement in an HDF5 file beside its CSV file"));
}
