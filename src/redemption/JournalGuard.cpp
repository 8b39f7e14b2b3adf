/*
 * Holds back each consume until the shared redemption journal can record it. If it cannot, it asks
 * the employee through an alert whether to send anyway, and a "继续" answer raises a process-wide
 * flag that lets later calls pass without asking until forgetAnswer clears it.
 */
#include "JournalGuard.h"

#include "AlertView.h"
#include "RedemptionJournal.h"

#include <QWidget>

namespace {
// Set only by a "继续" click and cleared only by forgetAnswer.
bool g_continues = false;
}   // namespace

QString JournalGuard::question(const QString& reason)
{
    return QStringLiteral("核销记录无法写入(%1),继续核销将不被记录。继续?").arg(reason);
}

void JournalGuard::forgetAnswer()
{
    g_continues = false;
}

void JournalGuard::confirmRecording(QWidget* window, std::function<void(bool send)> done)
{
    RedemptionJournal& journal = RedemptionJournal::shared();
    // Checked even after "继续": a journal that can write again records again.
    if (journal.checkRecording() || g_continues) {
        if (done)
            done(true);
        return;
    }
    QString reason = journal.recordingProblem();
    // Used when the journal can write nothing but gives no reason of its own.
    if (reason.isEmpty())
        reason = QStringLiteral("核销记录未打开");
    auto* alert
        = new uikit::AlertView(QString(), question(reason), nullptr, {QStringLiteral("取消"), QStringLiteral("继续")});
    alert->setTag(kQuestionTag);
    alert->setCancelButtonIndex(0);
    // Sending unrecorded is the exception: Enter keeps to the safe side.
    alert->setConfirmButtonIndex(0);
    alert->setClickedHandler([done](int index) {
        // Buttons are "取消" then "继续", so only index 1 sends; any other index reports false.
        const bool send = index == 1;
        if (send)
            g_continues = true;
        if (done)
            done(send);
    });
    // Parented to the caller's top-level window; with no window the alert has no parent.
    if (window)
        alert->setParent(window->window());
    alert->show();
}
