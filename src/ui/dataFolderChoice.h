#pragma once

#include <QWidget>

#include "base/result.h"

class QLabel;
class QPushButton;

// The window's data folder: the folder holding "Velmora" and "logged_data", shown with a
// "Data folder…" button that picks another. The choice is remembered between sessions and
// entered at the next start, so the instrument's files and the runs' files of this window
// stay apart from another instrument's.
class DataFolderChoice : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kKey = "files/data_folder";
    // How the user picks another folder, as a refused start says it.
    static constexpr const char* kAdvice = "Data folder…";

    explicit DataFolderChoice(QWidget* parent = nullptr);

    // At the program's start: enters the remembered folder, if any. The working directory
    // stays when none is remembered or it cannot be entered (the reason).
    static Status enter_remembered();
    // Makes `folder` the data folder from now on and remembers it; nothing changes when it
    // cannot be made, entered or written (the system's reason).
    Status choose(const QString& folder);

signals:
    // The data folder is another one now: what was read from the old one is stale.
    void changed();

private:
    void ask();
    void show_current();

    QLabel* _label;
    QPushButton* _button;
};
