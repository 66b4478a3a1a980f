/*
 * Drives real message boxes and checks their look, their answers and their lifetime. A blocking
 * box stops the test until it closes, so act_on_next_box is armed beforehand: its timer fires
 * inside the box's own event loop, copies the state into a BoxSeen and then presses a key or
 * button. Non-blocking boxes return a pointer at once, so those tests act on it directly and use
 * QPointer to see when the box is deleted.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "ui/popUp.h"

namespace {

// Acts on the next message box as soon as it is the active modal widget, then lets it go.
// The record of what the box looked like is kept for the test to check afterwards.
struct BoxSeen {
    // Stays false until a box has been handled. Tests assert it first, because the other fields
    // hold only their defaults before that.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
    QString title, text;
};

// Call this before the function that opens the box, since a blocking call gives no later chance.
// The timer keeps a reference to seen, so seen must outlive the handling of the box, while act is
// copied.
void act_on_next_box(BoxSeen& seen, std::function<void(QMessageBox*)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping first keeps the timer from firing again if act processes events. deleteLater is
        // needed because this code runs inside the timer's own signal. The fields are copied
        // before act, which may close the box.
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.parent = box->parentWidget();
        seen.title = box->windowTitle();
        seen.text = box->text();
        act(box);
    });
    poll->start();
}

// The key goes to the box and not to a button, so the outcome depends on the box's default and
// escape buttons.
void press_key(QMessageBox* box, Qt::Key key) {
    QTest::keyClick(box, key);
}

class PopUpTest : public ::testing::Test {
protected:
    QMainWindow window;
    BoxSeen seen;
};

TEST_F(PopUpTest, YesNoBoxesAnswerByButtonKeyAndTitleBar) {
    using Ask = bool (*)(QWidget*, const QString&, const QString&);
    const struct {
        const char* name;
        Ask ask;
        QMessageBox::Icon icon;
    } kinds[] = {{"warning_exec", &PopUp::warning_exec, QMessageBox::Warning},
                 {"critical_exec", &PopUp::critical_exec, QMessageBox::Critical}};
    const struct {
        const char* how;
        std::function<void(QMessageBox*)> act;
        bool answer;
    } answers[] = {
        {"Enter", [](QMessageBox* b) { press_key(b, Qt::Key_Return); }, true},
        {"keypad Enter", [](QMessageBox* b) { press_key(b, Qt::Key_Enter); }, true},
        {"Escape", [](QMessageBox* b) { press_key(b, Qt::Key_Escape); }, false},
        {"title bar close", [](QMessageBox* b) { b->close(); }, false},
        {"Yes button", [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, true},
        {"No button", [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, false},
    };
    for (const auto& kind : kinds) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(kind.name) + " / " + answer.how);
            // A fresh record for each of the twelve pairs, so shown cannot be left true by the
            // previous box.
            BoxSeen box;
            act_on_next_box(box, answer.act);
            EXPECT_EQ(kind.ask(&window, "Firmware", "Update now?"), answer.answer);
            ASSERT_TRUE(box.shown);
            EXPECT_EQ(box.icon, kind.icon);
            EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
            EXPECT_EQ(box.parent, &window);
            EXPECT_EQ(box.title, "Firmware");
            EXPECT_EQ(box.text, "Update now?");
        }
    }
}

TEST_F(PopUpTest, BlockingWarningWaitsForOk) {
    act_on_next_box(seen, [](QMessageBox* b) { press_key(b, Qt::Key_Return); });
    PopUp::warning(&window, "Velmora SW", "Warning: Selected Port [] is not available!");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.text, "Warning: Selected Port [] is not available!");
    // No modal widget may remain once the call has returned.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PopUpTest, NonBlockingBoxesReturnAtOnceAndLiveUntilClosed) {
    using Show = QMessageBox* (*)(QWidget*, const QString&, const QString&);
    const struct {
        const char* name;
        Show show;
        QMessageBox::Icon icon;
    } kinds[] = {
        {"warning_not_blocking", &PopUp::warning_not_blocking, QMessageBox::Warning},
        {"info_not_blocking_rtf", &PopUp::info_not_blocking_rtf, QMessageBox::Information}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QPointer<QMessageBox> first = kind.show(&window, "TEC Status Error", "first");
        QPointer<QMessageBox> second = kind.show(&window, "TEC Status Error", "second");
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        for (QMessageBox* box : {first.data(), second.data()}) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(box->parentWidget(), &window);
            EXPECT_EQ(box->icon(), kind.icon);
            EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // Still there after the event loop has run for a while.
        QTest::qWait(50);
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->isVisible());

        // The second box opened last and is application-modal, so it blocks input to the first. It
        // therefore goes first, and the first must survive that.
        second->button(QMessageBox::Ok)->click();
        // The test body is not inside an event loop here, so posted deletions are delivered by
        // hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(second.isNull());
        ASSERT_FALSE(first.isNull());
        press_key(first, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
    }
}

// Receives the URLs that the rich-text box hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by the name given as a string to setUrlHandler, so renaming it would
    // still compile but no URL would arrive.
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(PopUpTest, RichTextBoxBreaksLinesAndOpensLinksInTheBrowser) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QPointer<QMessageBox> box = PopUp::info_not_blocking_rtf(
        &window, "Software Info",
        "Version 0.1.5<br>See <a href=\"https://example.org/velmora\">the download page</a>");
    ASSERT_TRUE(box);
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    EXPECT_TRUE(label->openExternalLinks());
    EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
    // "<br>" is a line break, not text: the message takes two lines.
    EXPECT_GT(label->sizeHint().height(), label->fontMetrics().height() * 3 / 2);
    // With a line height of 16, the two checks accept heights above 24 and up to 48: two lines of
    // about 32 fit, a single line does not.
    EXPECT_FALSE(label->sizeHint().height() > label->fontMetrics().height() * 3);

    // Reach the link from the keyboard and follow it.
    label->setFocus();
    // Tab moves the focus to the link inside the label, and Return then activates it.
    QTest::keyClick(label, Qt::Key_Tab);
    QTest::keyClick(label, Qt::Key_Return);
    // The handler is global to the application and points at the local catcher, so it must be
    // removed before catcher goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("https://example.org/velmora")});
    box->close();
}

} // namespace

#include "popUp_test.moc"
