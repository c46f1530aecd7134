#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace tw::reg {

/// A wrong use of the program: what is wrong, for the short usage that follows it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

struct OptionRule {
    QString name; // "--store"
    bool takesValue = false;
    QString shortName = {}; // "-o"
};

/// The arguments of one subcommand, split into options and the rest.
struct CommandLine {
    QStringList positionals;
    QMap<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& name) const { return flags.contains(name) || values.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const { return values.value(name, fallback); }
};

/// Splits args by the options allowed: "--name VALUE", "--name=VALUE", a short alias, and
/// "--" ending the options. Fails with UsageError on an unknown option or a missing value.
CommandLine parseCommandLine(const QStringList& args, const std::vector<OptionRule>& allowed);

} // namespace tw::reg
