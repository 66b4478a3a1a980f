#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal on the GUI thread, so Ctrl-C in the console
// closes the window exactly as its close button does.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

    // True once a signal arrived, also when nobody was connected yet to hear it.
    bool was_requested() const { return _requested; }

signals:
    void requested();

private:
    QSocketNotifier* _notifier = nullptr;
    bool _requested = false;
};
