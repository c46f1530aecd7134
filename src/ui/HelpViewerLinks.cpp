#include "ui/HelpViewerLinks.h"

#include <QDesktopServices>

namespace tw {

void DesktopLinkOpener::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool isDesktopLink(const QUrl& url) {
    // Local files stay out: the desktop would open, or even run, whatever the help file points at.
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

} // namespace tw
