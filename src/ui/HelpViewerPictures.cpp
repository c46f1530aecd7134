/*
 * Decodes pictures from bytes and keeps each result by path, within a limit on the memory they
 * hold together. A null image in the store means the picture was refused, whereas an absent entry
 * means it was never tried. The store and the byte count must change together.
 */
#include "ui/HelpViewerPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace tw {

std::optional<QImage> HelpViewerPictures::known(const QString& path) const {
    const auto found = m_decoded.constFind(path);
    return found != m_decoded.constEnd() ? std::optional<QImage>(*found) : std::nullopt;
}

QImage HelpViewerPictures::decode(const QString& path, const QByteArray& bytes) {
    if (const std::optional<QImage> seen = known(path)) {
        return *seen;
    }
    // A refusal is remembered too, so a file named many times is read once.
    QImage& answer = m_decoded[path];
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Judged by the size the file declares, before a single pixel is allocated.
    const QSize size = reader.size();
    // Estimates 4 bytes a pixel, so 1000 by 500 counts as 2,000,000. Widening to 64 bits before
    // multiplying avoids overflow. A format that declares no size is refused.
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        m_used + qint64(size.width()) * size.height() * 4 > m_budget) {
        return answer;
    }
    const QImage picture = reader.read();
    // Checked again with the real size, as an image with 16 bits per channel takes 8 bytes a
    // pixel, twice the estimate.
    if (picture.isNull() || m_used + picture.sizeInBytes() > m_budget) {
        return answer;
    }
    m_used += picture.sizeInBytes();
    answer = picture;
    return answer;
}

QImage HelpViewerPictures::missing() {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(0, 0, 15, 15);
    painter.drawLine(0, 15, 15, 0);
    return picture;
}

void HelpViewerPictures::clear() {
    m_decoded.clear();
    // Without this, discarded pictures would go on using up the budget.
    m_used = 0;
}

} // namespace tw
