#include "stdinLines.h"

#include <QSocketNotifier>

#include <unistd.h>

StdinLines::StdinLines(QObject* parent)
    : QObject(parent), _notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
    connect(_notifier, &QSocketNotifier::activated, this, &StdinLines::read);
}

void StdinLines::read() {
    // One read per notice: the notifier said bytes (or the end) are there, so it returns at once.
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        _notifier->setEnabled(false);
        if (!_pending.empty())
            emit line(std::exchange(_pending, {}));
        return;
    }
    _pending.append(buffer, std::size_t(got));
    for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;) {
        std::string text = _pending.substr(0, end);
        _pending.erase(0, end + 1);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        emit line(text);
    }
}
