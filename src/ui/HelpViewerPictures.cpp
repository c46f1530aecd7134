#include "ui/HelpViewerPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace tw {

QImage HelpViewerPictures::decode(const QString& path, const QByteArray& bytes) {
    if (const auto known = m_decoded.constFind(path); known != m_decoded.constEnd()) {
        return *known;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Judged by the size the file declares, before a single pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        m_used + qint64(size.width()) * size.height() * 4 > m_budget) {
        return {};
    }
    const QImage picture = reader.read();
    if (picture.isNull() || m_used + picture.sizeInBytes() > m_budget) {
        return {};
    }
    m_used += picture.sizeInBytes();
    m_decoded.insert(path, picture);
    return picture;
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
    m_used = 0;
}

} // namespace tw
