#include "platform/pg/ServerAddress.h"

#include "platform/pg/PgHandles.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

#include <libpq-fe.h>

namespace tw::engine::pg {

bool isServerAddress(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        return true;
    }
    // "key=value" pairs; a path never starts with a bare word followed by '='.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        return false;
    }
    const QString key = t.left(eq).trimmed();
    return !key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
    });
}

namespace {

QString quotedValue(const QString& value) {
    const bool plain = !value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\'')) &&
                       !value.contains(QLatin1Char('\\'));
    if (plain) {
        return value;
    }
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

namespace {

bool isSecret(const PQconninfoOption& o) {
    // libpq marks every secret setting with '*'.
    return qstrcmp(o.keyword, "password") == 0 || (o.dispchar != nullptr && o.dispchar[0] == '*');
}

constexpr QChar kQuote = QLatin1Char('"');
const QString kLeftOut = QStringLiteral("\u2026");

/// Every quoted piece of text ("…") that is a piece of address, the longest such at each opening
/// mark, so that a quotation mark inside the address cannot end the piece early.
QString withoutQuotedPieces(QString text, const QString& address) {
    for (qsizetype open = text.indexOf(kQuote); open >= 0; open = text.indexOf(kQuote, open + 1)) {
        qsizetype close = -1;
        for (qsizetype at = text.indexOf(kQuote, open + 1); at >= 0; at = text.indexOf(kQuote, at + 1)) {
            if (address.contains(QStringView(text).sliced(open + 1, at - open - 1))) {
                close = at;
            }
        }
        // One character (a "]" expected) tells what is wrong and hides nothing.
        if (close > open + 2) {
            text.replace(open + 1, close - open - 1, kLeftOut);
            open += 1 + kLeftOut.size();
        }
    }
    return text;
}

/// Every text between a pair of quotation marks, taken in pairs from the start, longer than one character.
QString withoutQuotedTexts(QString text) {
    for (qsizetype open = text.indexOf(kQuote); open >= 0;) {
        const qsizetype close = text.indexOf(kQuote, open + 1);
        if (close < 0) {
            text.replace(open + 1, text.size() - open - 1, kLeftOut);
            break;
        }
        if (close > open + 2) {
            text.replace(open + 1, close - open - 1, kLeftOut);
            open += 2 + kLeftOut.size();
        } else {
            open = close + 1;
        }
        open = text.indexOf(kQuote, open);
    }
    return text;
}

} // namespace

QString withoutSecrets(const QString& libpqText, const QString& address) {
    QString text = libpqText;
    if (!address.isEmpty()) {
        text.replace(address, kLeftOut);
    }
    char* error = nullptr;
    const detail::ConninfoHandle options(PQconninfoParse(address.toUtf8().constData(), &error));
    if (error != nullptr) {
        PQfreemem(error);
    }
    if (!options) {
        // The secret cannot be told apart from the rest: nothing quoted from the address stays.
        return withoutQuotedTexts(withoutQuotedPieces(text, address));
    }
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
        if (o->val != nullptr && o->val[0] != '\0' && isSecret(*o)) {
            const QString value = QString::fromUtf8(o->val);
            text.replace(value, kLeftOut);
            text.replace(QString::fromUtf8(QUrl::toPercentEncoding(value)), kLeftOut);
        }
    }
    return text;
}

QString shownAddress(const QString& address) {
    char* error = nullptr;
    const detail::ConninfoHandle options(PQconninfoParse(address.toUtf8().constData(), &error));
    if (error != nullptr) {
        PQfreemem(error);
    }
    if (!options) {
        return QStringLiteral("(a server address that cannot be read)");
    }
    QStringList pairs;
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
        if (o->val == nullptr || isSecret(*o)) {
            continue;
        }
        pairs << QString::fromUtf8(o->keyword) + QLatin1Char('=') + quotedValue(QString::fromUtf8(o->val));
    }
    return pairs.join(QLatin1Char(' '));
}

} // namespace tw::engine::pg
