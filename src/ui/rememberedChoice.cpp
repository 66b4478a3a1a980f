/*
 * Ties a check box to one saved boolean, read once at construction and written on each toggle.
 */
#include "ui/rememberedChoice.h"

#include <QSettings>

#include "base/constants.h"

namespace {

QSettings saved() {
    return QSettings(QStringLiteral("Velmora"), QString::fromStdString(Constants::app_title));
}

} // namespace

RememberedChoice::RememberedChoice(const QString& text, const char* key, QWidget* parent)
    : QCheckBox(text, parent) {
    const QString name = QString::fromLatin1(key);
    setChecked(saved().value(name, false).toBool());
    // Connected after the restore, so loading writes nothing back.
    connect(this, &QCheckBox::toggled, this, [name](bool on) { saved().setValue(name, on); });
}
