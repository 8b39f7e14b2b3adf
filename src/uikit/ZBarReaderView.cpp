/*
 * Shows the latest camera or other source frame, scaled to fill the widget, and hands each frame's
 * luminance to a DecodeWorker whose read results come back through readFrame. Frames flow from the
 * FrameSource's frameCaptured signal into takeFrame, which stores the frame for painting and
 * submits it for decoding; readFrame then records outlines, calls the delegate and reports
 * still-image reads. The frame source is made lazily by frameSource(), so cameraAvailable() and
 * start() may create the camera source as a side effect. stop() and setFrameSource() reset the
 * worker, so results of frames submitted earlier are dropped.
 */
#include "ZBarReaderView.h"

#include "CameraFrameSource.h"
#include "DecodeWorker.h"
#include "FramePicture.h"
#include "FrameSource.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// How long the outlines of a read stay drawn, in milliseconds; paintOutlines compares the outline
// age against it, and readFrame schedules a repaint at that moment so they vanish even if no new
// frame arrives.
constexpr int kOutlineMs = 1000;

// Off, and any value not listed, falls through to TorchOff.
QCamera::TorchMode cameraTorchMode(ZBarReaderView::TorchMode mode)
{
    switch (mode) {
    case ZBarReaderView::TorchMode::On:
        return QCamera::TorchOn;
    case ZBarReaderView::TorchMode::Auto:
        return QCamera::TorchAuto;
    case ZBarReaderView::TorchMode::Off:
        break;
    }
    return QCamera::TorchOff;
}

}   // namespace

ZBarReaderView::ZBarReaderView(QWidget* parent)
    : QWidget(parent)
    , m_worker(std::make_unique<DecodeWorker>())
{
    // Every pixel is painted each time: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_worker.get(), &DecodeWorker::frameRead, this, &ZBarReaderView::readFrame);
    connect(m_worker.get(), &DecodeWorker::frameDecoded, this, &ZBarReaderView::frameDecoded);
}

// The worker goes first (it waits for a decode in progress); the sources are children.
ZBarReaderView::~ZBarReaderView() = default;

void ZBarReaderView::setReaderDelegate(QObject* delegate)
{
    m_delegate = delegate;
}

void ZBarReaderView::setTracksSymbols(bool tracks)
{
    m_tracksSymbols = tracks;
    // Repaints only when there were outlines to remove.
    if (!tracks && !m_outlines.isEmpty()) {
        m_outlines.clear();
        update();
    }
}

void ZBarReaderView::setTorchMode(TorchMode mode)
{
    m_torchMode = mode;
    applyTorch();
}

void ZBarReaderView::applyTorch() const
{
    // Only a CameraFrameSource has a torch; for any other source the mode is just kept in
    // m_torchMode.
    if (auto* camera = qobject_cast<CameraFrameSource*>(m_source.data()))
        camera->setTorchMode(cameraTorchMode(m_torchMode));
}

void ZBarReaderView::start()
{
    if (m_running)
        return;
    m_running = true;
    m_worker->reset();
    frameSource()->start();
}

void ZBarReaderView::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Results of frames already handed to the worker are dropped from here on.
    m_worker->reset();
    if (m_source)
        m_source->stop();
    if (!m_outlines.isEmpty()) {
        m_outlines.clear();
        update();
    }
}

FrameSource* ZBarReaderView::frameSource() const
{
    if (!m_source) {
        // Made on first use: looking for cameras takes a moment, and a view given another source
        // never needs to.
        attach(new CameraFrameSource);
        // The new camera gets the torch mode set before it existed.
        applyTorch();
    }
    return m_source;
}

void ZBarReaderView::attach(FrameSource* source) const
{
    // attach is const so that the const frameSource() can create the source lazily; the view
    // itself is changed, so constness is cast away.
    auto* self = const_cast<ZBarReaderView*>(this);
    source->setParent(self);
    m_source = source;
    connect(source, &FrameSource::frameCaptured, self, &ZBarReaderView::takeFrame);
    connect(source, &FrameSource::availableChanged, self, &ZBarReaderView::sourceAvailabilityChanged);
}

void ZBarReaderView::setFrameSource(FrameSource* source)
{
    // Setting the current source again does nothing, but null always proceeds: the old source is
    // deleted and frameSource() later makes a fresh camera source.
    if (source && source == m_source)
        return;
    const bool hadSource = m_source;
    const bool wasAvailable = hadSource && m_source->isAvailable();
    if (hadSource) {
        disconnect(m_source, nullptr, this, nullptr);
        m_source->stop();
        m_source->deleteLater();
        m_source = nullptr;
    }
    // Nothing from the old source may be shown, outlined or reported once the new one is attached.
    m_frame = {};
    m_picture = {};
    m_outlines.clear();
    m_worker->reset();
    if (source)
        attach(source);
    if (m_running)
        frameSource()->start();
    // With a null source this call creates the camera source. The signal fires only when there was
    // a previous source, e.g. an available image source swapped for an unavailable camera emits
    // false.
    const bool available = cameraAvailable();
    if (hadSource && available != wasAvailable)
        emit cameraAvailableChanged(available);
    update();
}

bool ZBarReaderView::cameraAvailable() const
{
    return frameSource()->isAvailable();
}

quint64 ZBarReaderView::decodedFrames() const
{
    return m_worker->decodedFrames();
}

quint64 ZBarReaderView::droppedFrames() const
{
    return m_worker->droppedFrames();
}

void ZBarReaderView::sourceAvailabilityChanged(bool available)
{
    // Clearing the frame means a source that comes back does not first show its last old picture.
    if (!available) {
        m_frame = {};
        m_picture = {};
    }
    update();
    emit cameraAvailableChanged(available);
}

void ZBarReaderView::takeFrame(const CapturedFrame& frame)
{
    // Frames that arrive while stopped are neither shown nor decoded.
    if (!m_running || frame.isNull())
        return;
    m_frame = frame;
    m_pictureStale = true;
    update();
    if (frame.still)
        m_worker->submitStill(frame.luma);
    else
        m_worker->submitFrame(frame.luma);
}

void ZBarReaderView::readFrame(const DecodeResult& result)
{
    if (!m_running)
        return;
    // The delegate may delete the view; the guard lets the code below detect that.
    const QPointer<ZBarReaderView> self(this);
    if (!result.symbols.isEmpty()) {
        if (m_tracksSymbols) {
            // Outlines are kept with the size of the frame they came from, so paintOutlines can
            // skip them over a frame of another size.
            m_outlines = result.outlines;
            m_outlineFrameSize = result.frame.size();
            m_outlineAge.start();
            update();
            QTimer::singleShot(kOutlineMs, this, qOverload<>(&QWidget::update));
        }
        if (auto* delegate = dynamic_cast<ZBarReaderViewDelegate*>(m_delegate.data()))
            delegate->readerViewDidReadSymbols(this, result.symbols, result.frame);
    }
    // The delegate may have deleted the view.
    if (self && result.still)
        emit imageRead(!result.symbols.isEmpty());
}

void ZBarReaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!cameraAvailable()) {
        paintNotice(painter);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    const QRect source = FramePicture::aspectFillSource(m_frame.size(), size());
    if (m_frame.video.isValid()) {
        // Sampled straight to the pixels shown, once per new frame or size.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The render is redone only for a new frame or a changed pixel size. For example, a
        // 400×300 view at ratio 1.5 needs a 600×450 picture.
        if (m_pictureStale || m_picture.size() != pixels) {
            m_picture = FramePicture::render(m_frame.video, source, pixels);
            m_picture.setDevicePixelRatio(ratio);
            m_pictureStale = false;
        }
        if (!m_picture.isNull())
            painter.drawImage(QPointF(0, 0), m_picture);
    } else {
        // Non-video frames are scaled by the painter on every paint, with no cached picture.
        painter.drawImage(QRectF(rect()), m_frame.image, QRectF(source));
    }
    paintOutlines(painter, source);
}

void ZBarReaderView::paintOutlines(QPainter& painter, const QRect& source)
{
    // Outlines are skipped once they reach kOutlineMs, when tracking is off, or when the frame
    // shown has a different size from the one they were read in.
    if (!m_tracksSymbols || m_outlines.isEmpty() || !m_outlineAge.isValid() || m_outlineAge.elapsed() >= kOutlineMs
        || m_outlineFrameSize != m_frame.size() || source.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps frame pixels to widget pixels: a point p lands at (p − source.topLeft) × scale. With
    // source x 160, width 960 and a 640-wide view, frame x 160 maps to 0 and frame x 1120 maps to
    // 640.
    painter.scale(qreal(width()) / source.width(), qreal(height()) / source.height());
    painter.translate(-source.topLeft());
    QPen pen(QColor(0, 220, 90));
    // A cosmetic pen keeps its 3-pixel width despite the scaling above.
    pen.setCosmetic(true);
    pen.setWidth(3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygon& outline : std::as_const(m_outlines)) {
        // zbar gives QR corners in order; a linear code gives its scan points, so box them.
        if (outline.size() == 4)
            painter.drawPolygon(outline);
        else if (!outline.isEmpty())
            painter.drawRect(outline.boundingRect());
    }
    painter.restore();
}

void ZBarReaderView::paintNotice(QPainter& painter)
{
    painter.fillRect(rect(), QColor(38, 38, 38));
    painter.setRenderHint(QPainter::Antialiasing);

    // A camera with a stroke through it, above the two lines.
    const QPointF centre = QRectF(rect()).center();
    // The camera drawing sits above the centre line and the title just below it, so the whole
    // notice stays roughly centred.
    const QRectF body(centre.x() - 24, centre.y() - 62, 48, 32);
    QPen pen(QColor(170, 170, 170), 2.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath camera;
    camera.addRoundedRect(body, 5, 5);
    camera.addRect(QRectF(body.center().x() - 8, body.top() - 6, 16, 6));
    painter.drawPath(camera.simplified());
    painter.drawEllipse(body.center(), 9, 9);
    painter.drawLine(QPointF(body.left() - 6, body.top() - 10), QPointF(body.right() + 6, body.bottom() + 6));

    QFont title = font();
    title.setPixelSize(16);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    const QRectF titleRect(12, centre.y() - 14, width() - 24, 24);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("未找到摄像头"));

    QFont hint = font();
    hint.setPixelSize(13);
    painter.setFont(hint);
    painter.setPen(QColor(190, 190, 190));
    // The hint wraps within 40 pixels of margin below the title.
    const QRectF hintRect(20, titleRect.bottom() + 6, width() - 40, 40);
    painter.drawText(hintRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("可使用扫码枪或从图片识别"));
}
