#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <deque>
#include <string>
#include <vector>

#include "simHarness.h"

// What a message box showed: title, icon and its text as the user reads it.
struct SeenBox {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;     // as given to the box (rich text keeps its markup)
    QString readable; // as rendered
};

inline SeenBox describe(const QMessageBox* box) {
    QTextDocument doc;
    doc.setHtml(box->text());
    return {box->windowTitle(), box->icon(), box->text(),
            box->textFormat() == Qt::PlainText ? box->text() : doc.toPlainText()};
}

// Answers blocking boxes as they come, one key per box from its script (Enter: Yes, the
// default; Escape: No), and records every modal box it has seen. Boxes met after the
// script is used up are recorded and left open.
class BoxDriver {
public:
    explicit BoxDriver(std::deque<Qt::Key> keys = {}) : _keys(std::move(keys)) {
        _poll.setInterval(10);
        QObject::connect(&_poll, &QTimer::timeout, [this] { look(); });
        _poll.start();
    }
    std::vector<SeenBox> seen;

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("velmoraSeen").toBool())
            return;
        box->setProperty("velmoraSeen", true);
        seen.push_back(describe(box));
        if (_keys.empty())
            return;
        const Qt::Key key = _keys.front();
        _keys.pop_front();
        QTest::keyClick(box, key);
    }

    std::deque<Qt::Key> _keys;
    QTimer _poll;
};

// The message boxes that are open now (the non-blocking ones stay open after their call).
inline std::vector<QMessageBox*> open_boxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

inline void close_open_boxes() {
    for (QMessageBox* box : open_boxes())
        box->close();
    QApplication::processEvents();
}

// Sets an environment variable for as long as it lives, then puts the previous state back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : _name(name), _was_set(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (_was_set)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    bool _was_set;
    QByteArray _old;
};

// The commands the simulator received, in order ("T30000", "C50", ...).
inline std::vector<std::string> received_commands(const sim_harness::SimProcess& sim) {
    std::vector<std::string> commands;
    const std::string out = sim.output();
    const std::string mark = "velmora-sim: < ";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
        at += mark.size();
        commands.push_back(out.substr(at, out.find('\n', at) - at));
    }
    return commands;
}
