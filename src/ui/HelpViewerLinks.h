#pragma once

#include <QUrl>

namespace tw {

/// Hands a link the help viewer does not follow itself to the desktop (its web browser or mail
/// program). A seam, so that a test sees what would have been opened.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

/// The desktop's own handler for the link's scheme.
class DesktopLinkOpener final : public LinkOpener {
public:
    void openUrl(const QUrl& url) override;
};

/// Whether a link is one to hand to the desktop: a web page or a mail address.
bool isDesktopLink(const QUrl& url);

} // namespace tw
