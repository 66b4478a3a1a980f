#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <memory>
#include <utility>

// Long work of a tab off the GUI thread, where only the latest request counts: a request made
// while an older one runs supersedes it, and the older one's result, when it comes, is dropped.
// `done` runs on the GUI thread, in the context of `owner`.
class LatestJob {
public:
    bool running() const { return _running; }
    // Drops whatever runs now: its result will not be heard.
    void drop() {
        ++_generation;
        _running = false;
    }

    template <class Work, class Done> void start(QObject* owner, Work work, Done done) {
        // The task keeps its result in a default-constructed member: a Result has none.
        using R = decltype(work());
        using T = std::shared_ptr<const R>;
        const int mine = ++_generation;
        _running = true;
        auto* watcher = new QFutureWatcher<T>(owner);
        QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                         [this, watcher, mine, done = std::move(done)] {
                             watcher->deleteLater();
                             if (mine != _generation)
                                 return;
                             _running = false;
                             done(*watcher->result());
                         });
        watcher->setFuture(QtConcurrent::run(
            [work = std::move(work)]() -> T { return std::make_shared<const R>(work()); }));
    }

private:
    int _generation = 0;
    bool _running = false;
};
