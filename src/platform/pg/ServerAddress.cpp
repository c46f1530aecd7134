#include "platform/pg/ServerAddress.h"

#include "platform/pg/PgHandles.h"

#include <QStringList>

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
        // libpq marks every secret setting with '*'.
        if (o->val == nullptr || qstrcmp(o->keyword, "password") == 0 ||
            (o->dispchar != nullptr && o->dispchar[0] == '*')) {
            continue;
        }
        pairs << QString::fromUtf8(o->keyword) + QLatin1Char('=') + quotedValue(QString::fromUtf8(o->val));
    }
    return pairs.join(QLatin1Char(' '));
}

} // namespace tw::engine::pg
