/*
 * Sorts a command's arguments in one pass from left to right into positionals, flags and values,
 * guided by the rules the command allows. The first argument that fits no rule, or breaks its
 * rule, ends the parse with UsageError.
 */
#include "register/CommandLine.h"

#include <algorithm>

namespace tw::reg {

CommandLine parseCommandLine(const QStringList& args, const std::vector<OptionRule>& allowed) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A negative number, such as a reported error number, is never an option.
        const bool negativeNumber = arg.size() > 1 && arg[1].isDigit();
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || negativeNumber) {
            line.positionals << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only a double-dash option is split, at its first '=': "--format=json" gives the name
        // "--format", while "-f=json" is looked up whole.
        const qsizetype equals = arg.startsWith(QLatin1String("--")) ? arg.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? arg : arg.left(equals);
        const auto rule = std::find_if(allowed.begin(), allowed.end(), [&](const OptionRule& s) {
            return s.name == name || (!s.shortName.isEmpty() && s.shortName == name);
        });
        if (rule == allowed.end()) {
            throw UsageError(QStringLiteral("unknown option '%1'").arg(name));
        }
        if (!rule->takesValue) {
            if (equals >= 0) {
                throw UsageError(QStringLiteral("the option '%1' takes no value").arg(rule->name));
            }
            // Stored under the rule's long name even when the short one was typed, so callers ask
            // for one spelling.
            line.flags.insert(rule->name);
            continue;
        }
        if (equals >= 0) {
            // "--format=" stores an empty value and does not take the next argument.
            line.values.insert(rule->name, arg.mid(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // loop then skips it.
            line.values.insert(rule->name, args[++i]);
        } else {
            throw UsageError(QStringLiteral("the option '%1' needs a value").arg(rule->name));
        }
    }
    return line;
}

} // namespace tw::reg
