#pragma once

#include "CapturedFrame.h"
#include "DecodeResult.h"
#include "ZBarReaderViewDelegate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class DecodeWorker;
class FrameSource;

// The camera code reader: shows the camera picture and tells its delegate about the codes read in
// it. Frames come from a frame source (the device camera unless told otherwise); their luminance
// is decoded by zbar on a worker thread of its own (every default symbology, scan density 3, the
// inter-image cache on, so a code is reported once it is confirmed and not again while it stays
// in view). The newest frame is always the next one decoded; results come back on the main thread.
//
// The view paints only the picture; a screen puts its overlay and scanning line above it as
// sibling widgets. Without a camera (a counter PC), or after the camera failed, it paints a notice
// where the picture would be instead.
class ZBarReaderView : public QWidget {
    Q_OBJECT

public:
    enum class TorchMode { Off, On, Auto };
    Q_ENUM(TorchMode)

    explicit ZBarReaderView(QWidget* parent = nullptr);
    ~ZBarReaderView() override;

    // A QObject that also derives from ZBarReaderViewDelegate; held weakly (a deleted delegate is
    // simply not called).
    void setReaderDelegate(QObject* delegate);
    QObject* readerDelegate() const { return m_delegate; }

    // Outlines the symbols of a read over the picture for a moment.
    void setTracksSymbols(bool tracks);
    bool tracksSymbols() const { return m_tracksSymbols; }

    // Applied to the camera when it has a torch; remembered otherwise (and for a camera found later).
    void setTorchMode(TorchMode mode);
    TorchMode torchMode() const { return m_torchMode; }

    // Cheap and callable any number of times. start() forgets the codes already reported, so a
    // code still in view is reported again. After stop() the delegate hears nothing more about
    // frames taken before it. The camera stays open for a few seconds after stop(), so the
    // stop-and-resume of every read does not re-open the device.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // Where frames come from instead of the camera (an image file, a synthetic feed); the view
    // takes ownership. Null goes back to the camera. A running reader goes on with the new source.
    void setFrameSource(FrameSource* source);
    // The source in use; the camera source is made on first use.
    FrameSource* frameSource() const;

    // Whether the source can deliver pictures: false without a camera or after it failed.
    bool cameraAvailable() const;
    bool hasCamera() const { return cameraAvailable(); }

    // Frames decoded by the worker since the view was made, and frames it dropped unseen because a
    // newer one came (tests wait on them, with frameDecoded()).
    quint64 decodedFrames() const;
    quint64 droppedFrames() const;

signals:
    void frameDecoded();
    void cameraAvailableChanged(bool available);
    // A still picture (an image-file source) has been decoded; false when it held no code.
    void imageRead(bool foundCode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attach(FrameSource* source) const;
    void takeFrame(const CapturedFrame& frame);
    void readFrame(const DecodeResult& result);
    void sourceAvailabilityChanged(bool available);
    void applyTorch() const;
    void paintNotice(QPainter& painter);
    void paintOutlines(QPainter& painter, const QRect& source);

    std::unique_ptr<DecodeWorker> m_worker;
    mutable QPointer<FrameSource> m_source;   // made on first use when none was set
    QPointer<QObject> m_delegate;
    bool m_running = false;
    bool m_tracksSymbols = false;
    TorchMode m_torchMode = TorchMode::Off;

    CapturedFrame m_frame;   // the latest frame, shown
    QImage m_picture;        // m_frame rendered at the view's pixel size
    bool m_pictureStale = false;
    QList<QPolygon> m_outlines;   // of the last read, in frame pixels
    QSize m_outlineFrameSize;
    QElapsedTimer m_outlineAge;
};
