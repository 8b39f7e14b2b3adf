#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "ConsumeFlow.h"
#include "JournalEntry.h"
#include "ZBarReaderViewDelegate.h"

#include <QPointer>

#include <atomic>

class QLabel;
class QThread;
class ZBarReaderView;
namespace uikit {
class Button;
}

// The scan tab: the camera picture under an overlay with a moving scanning line. A code read by
// the camera, typed by a scanner gun or found in an image file is deciphered and, by its kind,
// opens a service selection or is checked with the platform and consumed after a confirmation.
class TwoDimensionalViewController
    : public BasicViewController
    , public ZBarReaderViewDelegate
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags {
        RefusedAlertTag = 15,
        FailedAlertTag = 16,
        UnknownOutcomeAlertTag = 17,
        ConfirmOrderAlertTag = 20,
        ConfirmDirectOrderAlertTag = 25,
        ConsumedAlertTag = 50,
        ConfirmCouponAlertTag = 100,
        MessageAlertTag = 200,
    };
    static constexpr int kLineStepMs = 150;
    static constexpr int kLineFirstStepMs = 500;

    explicit TwoDimensionalViewController(QObject* parent = nullptr);
    ~TwoDimensionalViewController() override;

    ZBarReaderView* zBarReaderView = nullptr;
    QLabel* line = nullptr;
    uikit::Button* imageButton = nullptr;   // "从图片识别"
    bool upOrdown = false;                  // false: the line moves down
    QString orderId;
    QString _id;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void readerViewDidReadSymbols(ZBarReaderView* readerView, const QList<DecodedSymbol>& symbols,
                                  const QImage& image) override;
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

    // The scanning line: a timer on a thread of its own, started only when none runs.
    void startScan();
    bool isScanLineRunning() const { return m_lineRunning.load(); }
    void zBarReaderViewstart();
    void lineAnimation();

    // Reads the first code of an image file as if the camera had read it (the decoding runs off
    // the main thread). Answers "图片中未发现二维码" when there is none.
    void readImageFile(const QString& path);
    // Asks for an image file and reads it.
    void chooseImageFile();

signals:
    // The found sound was played for a read.
    void foundSoundPlayed();
    // An image file has been read (found: it held a code).
    void imageFileRead(bool found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `via`: "camera", "scanner" or "image", kept for the redemption journal.
    void readText(const QString& text, const QString& via);
    JournalOrigin originOf(const QString& codeKind) const { return {m_via, codeKind}; }
    void dispatch(RedemptionGate::Hold hold, const QString& text);
    void checkOrder(RedemptionGate::Hold hold, const QString& number);
    void checkCoupon(RedemptionGate::Hold hold, const QString& number);
    void confirmCoupon(RedemptionGate::Hold hold, const QString& number);
    void confirmOrder(RedemptionGate::Hold hold, const QString& number, int confirmationTag);
    void runConsume(RedemptionGate::Hold hold, const ConsumeFlow::Consume& consume, ConsumeFlow::Texts texts);
    void resumeScanning();
    // Resumes once the alert on top (a transport message) is dismissed, or at once without one;
    // the redemption ends with it.
    void resumeAfterTopAlert(RedemptionGate::Hold hold);
    void stopScanLine();
    void showMessage(RedemptionGate::Hold hold, const QString& message, int tag);
    void readScannerBurst(const QString& text);

    QLabel* m_overlay = nullptr;
    QThread* m_lineThread = nullptr;
    std::atomic<bool> m_lineRunning{false};
    class QSoundEffect* m_sound = nullptr;
    QString m_via;   // how the code being redeemed came in
};
