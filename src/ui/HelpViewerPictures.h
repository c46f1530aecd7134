#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

namespace tw {

/// The pictures one help text shows, decoded under a bound: a small file can describe a huge
/// picture, and a text can name many. Each file is decoded once, however often it is named.
class HelpViewerPictures {
public:
    /// The largest width or height of a picture.
    static constexpr int kMaxSide = 8192;
    /// The most that all pictures of one text may take once decoded.
    static constexpr qint64 kBudgetBytes = 256LL * 1024 * 1024;

    explicit HelpViewerPictures(qint64 budgetBytes = kBudgetBytes) : m_budget(budgetBytes) {}

    /// The picture that bytes hold, read from the file at path; a null image when the bytes hold
    /// no picture, when it is larger than kMaxSide, or when it would exceed the budget
    /// (kBudgetBytes unless given). A path seen before gives the same answer again.
    QImage decode(const QString& path, const QByteArray& bytes);
    /// The answer decode gave for path, or nothing when it has not seen path yet.
    std::optional<QImage> known(const QString& path) const;
    /// The mark drawn where a picture cannot be shown.
    static QImage missing();
    /// Forgets every picture, for the next text.
    void clear();

private:
    QHash<QString, QImage> m_decoded;
    qint64 m_budget;
    qint64 m_used = 0;
};

} // namespace tw
