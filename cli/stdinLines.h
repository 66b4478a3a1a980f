#pragma once

#include <QObject>

#include <string>

class QSocketNotifier;

// The lines typed on standard input, one signal each, read in the event loop without ever
// blocking it. At the end of the input (Ctrl-D, a closed pipe, /dev/null) it stops reading;
// whoever listens goes on as before.
class StdinLines : public QObject {
    Q_OBJECT
public:
    explicit StdinLines(QObject* parent = nullptr);

signals:
    // One line without its line end; a last line without one comes at the end of the input.
    void line(const std::string& text);

private:
    void read();

    QSocketNotifier* _notifier;
    std::string _pending;
};
