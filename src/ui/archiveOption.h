#pragma once

#include "ui/rememberedChoice.h"

// The window's "Archive raw sweeps" choice: off until the user ticks it, and remembered
// between sessions like the window's other settings.
class ArchiveOption : public RememberedChoice {
    Q_OBJECT
public:
    static constexpr const char* kKey = "run/archive_raw_sweeps";
    explicit ArchiveOption(QWidget* parent = nullptr);
};
